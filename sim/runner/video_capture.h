// The runner's view of the monitor: pictures of every n-th frame as PNG files, stills at
// given times, and the measured timing as text.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "board/board.h"
#include "devices/monitor.h"
#include "output_file.h"

namespace sim {

class FrameRecorder {
public:
    // Writes frame k (k = 0, stride, 2 x stride, ...) as the monitor completes it, to a
    // temporary folder inside dir; commit() moves them to dir/frame_NNNNNN.png.
    FrameRecorder(Board& board, std::string dir, uint64_t stride);
    // Makes the temporary folder; the directory must exist. False with `error` set.
    bool open(std::string& error);
    // Moves the frames written into place; false with `error` set when one cannot be
    // moved (those left are removed).
    bool commit(std::string& error);
    uint64_t written() const { return written_.size(); }
    uint64_t failed() const { return failed_; }
    const std::string& firstFailure() const { return firstFailure_; }

private:
    std::string dir_;
    uint64_t stride_;
    TemporaryFrameFolder folder_;
    std::vector<uint64_t> written_;  // frame indices in the folder
    uint64_t failed_ = 0;
    std::string firstFailure_;
};

// The sampled picture as a monitor shows it, 4:3: kStillWidth x Monitor::kHeight RGB, each
// column the average over the part of the sampled row it covers.
constexpr int kStillWidth = 640;
std::vector<uint8_t> picture4x3(const Monitor::Frame& frame);

// Pictures taken at given times: the first frame that starts at or after the time, each
// written under a temporary name until commit() puts them in place.
class StillRecorder {
public:
    struct Still {
        Cycles at;
        std::string path;
        bool written = false;
        std::string error;  // why it could not be written
    };
    StillRecorder(Board& board, std::vector<Still> stills);
    // Puts the stills written in place; one that cannot be is no longer written and gets
    // its error.
    void commit();
    const std::vector<Still>& stills() const { return stills_; }

private:
    std::vector<Still> stills_;
    std::vector<std::unique_ptr<OutputFile>> files_;  // each still's, until commit()
};

// One line describing a frame's measured timing.
std::string describeTiming(const Monitor::Timing& t);

}  // namespace sim
