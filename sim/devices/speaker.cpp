/*
 * Pairs I2S half-words into stereo frames. A left first half-word is held until its right half
 * arrives; the frame is then counted, streamed to each writer and, if asked, kept. The frame rate
 * comes from the count and the time span, and writeWav replays only the kept frames.
 */
#include "speaker.h"

#include <cerrno>
#include <cstdio>

#include "wav_writer.h"

namespace sim {

void Speaker::receive(Cycles time, bool right, bool first, uint16_t value) {
    if (!first) return;
    if (!right) {
        haveLeft_ = true;
        left_ = int16_t(value);
        leftTime_ = time;
        return;
    }
    if (!haveLeft_) return;  // a right channel without its left half: not a whole frame
    // Cleared so that a second right half without a new left is dropped.
    haveLeft_ = false;
    const Frame f{left_, int16_t(value)};
    if (count_++ == 0) firstTime_ = leftTime_;
    lastTime_ = leftTime_;
    for (WavWriter* w : writers_) w->write(f.left, f.right);
    if (keep_) {
        frames_.push_back(f);
        times_.push_back(leftTime_);
    }
}

double Speaker::measuredFrameRate() const {
    if (count_ < 2 || lastTime_ == firstTime_) return 0;
    // Uses count_ - 1 intervals: 101 frames spanning kCycleHz cycles give 100 frames per second.
    return double(count_ - 1) * double(kCycleHz) / double(lastTime_ - firstTime_);
}

bool Speaker::writeWav(const std::string& path) const {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    WavWriter wav(file, kWavRate, frames_.size());
    for (const Frame& f : frames_) wav.write(f.left, f.right);
    bool ok = wav.finish();
    const int error = wav.error();
    ok = (std::fclose(file) == 0) && ok;
    // The writer's first error takes precedence over whatever fclose left in errno.
    if (!ok && error) errno = error;
    return ok;
}

}  // namespace sim
