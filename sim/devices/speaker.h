// The headphone output: every stereo frame that goes over the I2S data line, with the time
// its left half-word was sent. It counts the frames and measures their rate; it streams
// them to WAV writers as they come, and keeps them in memory only when asked to.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/scheduler.h"

namespace sim {

class WavWriter;

class Speaker {
public:
    static constexpr uint32_t kWavRate = 34555;  // frames per second written in the WAV header

    struct Frame {
        int16_t left, right;
    };

    // One half-word of the data line; only the first half-word of each channel is audio.
    void receive(Cycles time, bool right, bool first, uint16_t value);

    // From now on, frames go to `writer` too (it must outlive the speaker's use).
    void streamTo(WavWriter& writer) { writers_.push_back(&writer); }
    // From now on, frames and their times are kept in frames() and times().
    void keepFrames() { keep_ = true; }
    const std::vector<Frame>& frames() const { return frames_; }
    const std::vector<Cycles>& times() const { return times_; }

    // Every frame heard, kept or not; the time of the first and the last.
    uint64_t frameCount() const { return count_; }
    Cycles firstTime() const { return firstTime_; }
    Cycles lastTime() const { return lastTime_; }
    // Frames per second from the first frame's time to the last's; 0 with fewer than two.
    double measuredFrameRate() const;
    // Writes the kept frames; false (with errno set) when the file cannot be written.
    bool writeWav(const std::string& path) const;

private:
    std::vector<WavWriter*> writers_;
    bool keep_ = false;
    std::vector<Frame> frames_;
    std::vector<Cycles> times_;
    uint64_t count_ = 0;
    Cycles firstTime_ = 0, lastTime_ = 0;
    bool haveLeft_ = false;
    int16_t left_ = 0;
    Cycles leftTime_ = 0;
};

}  // namespace sim
