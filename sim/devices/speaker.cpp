#include "speaker.h"

#include <cerrno>
#include <cstdio>

namespace sim {

namespace {
void put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}
}  // namespace

void Speaker::receive(Cycles time, bool right, bool first, uint16_t value) {
    if (!first) return;
    if (!right) {
        haveLeft_ = true;
        left_ = int16_t(value);
        leftTime_ = time;
        return;
    }
    if (!haveLeft_) return;  // a right channel without its left half: not a whole frame
    haveLeft_ = false;
    frames_.push_back({left_, int16_t(value)});
    times_.push_back(leftTime_);
}

double Speaker::measuredFrameRate() const {
    if (times_.size() < 2 || times_.back() == times_.front()) return 0;
    return double(times_.size() - 1) * double(kCycleHz) / double(times_.back() - times_.front());
}

bool Speaker::writeWav(const std::string& path) const {
    if (frames_.size() > (0xFFFFFFFFull - 36) / 4) {  // beyond what a WAV header can count
        errno = EFBIG;
        return false;
    }
    const uint32_t dataBytes = uint32_t(frames_.size() * 4);
    std::vector<uint8_t> out;
    out.reserve(44 + dataBytes);
    for (char c : std::string("RIFF")) out.push_back(uint8_t(c));
    put32(out, 36 + dataBytes);
    for (char c : std::string("WAVEfmt ")) out.push_back(uint8_t(c));
    put32(out, 16);
    put16(out, 1);  // PCM
    put16(out, 2);  // stereo
    put32(out, kWavRate);
    put32(out, kWavRate * 4);
    put16(out, 4);
    put16(out, 16);
    for (char c : std::string("data")) out.push_back(uint8_t(c));
    put32(out, dataBytes);
    for (const Frame& f : frames_) {
        put16(out, uint16_t(f.left));
        put16(out, uint16_t(f.right));
    }
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    bool ok = std::fwrite(out.data(), 1, out.size(), file) == out.size();
    ok = (std::fclose(file) == 0) && ok;
    return ok;
}

}  // namespace sim
