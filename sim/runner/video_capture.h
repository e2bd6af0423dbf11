// The runner's view of the monitor: pictures of every n-th frame as PNG files, and the
// measured timing as text.
#pragma once
#include <cstdint>
#include <string>

#include "core/board.h"
#include "devices/monitor.h"

namespace sim {

class FrameRecorder {
public:
    // Writes frame k (k = 0, stride, 2 x stride, ...) to dir/frame_NNNNNN.png as the monitor
    // completes it. The directory must exist.
    FrameRecorder(Board& board, std::string dir, uint64_t stride);
    uint64_t written() const { return written_; }
    uint64_t failed() const { return failed_; }
    const std::string& firstFailure() const { return firstFailure_; }

private:
    std::string dir_;
    uint64_t stride_;
    uint64_t written_ = 0, failed_ = 0;
    std::string firstFailure_;
};

// One line describing a frame's measured timing.
std::string describeTiming(const Monitor::Timing& t);

}  // namespace sim
