// The headphone output as a recorder: every stereo frame that goes over the I2S data
// line, with the time its left half-word was sent; written as a 16-bit stereo WAV file.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/scheduler.h"

namespace sim {

class Speaker {
public:
    static constexpr uint32_t kWavRate = 34555;  // frames per second written in the WAV header

    struct Frame {
        int16_t left, right;
    };

    // One half-word of the data line; only the first half-word of each channel is audio.
    void receive(Cycles time, bool right, bool first, uint16_t value);

    const std::vector<Frame>& frames() const { return frames_; }
    const std::vector<Cycles>& times() const { return times_; }
    // Frames per second over the whole recording, from the first frame's time to the
    // last's; 0 with fewer than two frames.
    double measuredFrameRate() const;
    // Writes the recording; false (with errno set) when the file cannot be written.
    bool writeWav(const std::string& path) const;

private:
    std::vector<Frame> frames_;
    std::vector<Cycles> times_;
    bool haveLeft_ = false;
    int16_t left_ = 0;
    Cycles leftTime_ = 0;
};

}  // namespace sim
