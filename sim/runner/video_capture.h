// The runner's view of the monitor: pictures of every n-th frame as PNG files, stills at
// given times, and the measured timing as text.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "board/board.h"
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

// The sampled picture as a monitor shows it, 4:3: kStillWidth x Monitor::kHeight RGB, each
// column the average over the part of the sampled row it covers.
constexpr int kStillWidth = 640;
std::vector<uint8_t> picture4x3(const Monitor::Frame& frame);

// Pictures taken at given times: the first frame that starts at or after the time.
class StillRecorder {
public:
    struct Still {
        Cycles at;
        std::string path;
        bool written = false;
        std::string error;  // why it could not be written
    };
    StillRecorder(Board& board, std::vector<Still> stills);
    const std::vector<Still>& stills() const { return stills_; }

private:
    std::vector<Still> stills_;
};

// One line describing a frame's measured timing.
std::string describeTiming(const Monitor::Timing& t);

}  // namespace sim
