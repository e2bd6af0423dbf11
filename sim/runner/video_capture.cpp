#include "video_capture.h"

#include <cstdio>

namespace sim {

FrameRecorder::FrameRecorder(Board& board, std::string dir, uint64_t stride)
    : dir_(std::move(dir)), stride_(stride ? stride : 1) {
    board.monitor().onFrame([this](const Monitor::Frame& f) {
        if (f.index % stride_ != 0) return;
        char name[32];
        std::snprintf(name, sizeof name, "/frame_%06llu.png", static_cast<unsigned long long>(f.index));
        std::string path = dir_ + name;
        if (f.writePng(path)) {
            ++written_;
        } else if (failed_++ == 0) {
            firstFailure_ = path;
        }
    });
}

std::string describeTiming(const Monitor::Timing& t) {
    auto khz = [](Cycles c) { return c ? double(kCycleHz) / double(c) / 1e3 : 0.0; };
    char text[512];
    std::snprintf(text, sizeof text,
                  "line %llu clocks (%.2f kHz)%s, hsync %llu clocks %s; frame %d lines, %llu clocks (%.2f Hz), "
                  "vsync %llu clocks %s; picture %d lines from line %d, pixels from clock %llu to %llu",
                  static_cast<unsigned long long>(t.linePeriodMax), khz(t.linePeriodMax),
                  t.linePeriodMin != t.linePeriodMax ? " (varies)" : "",
                  static_cast<unsigned long long>(t.hsyncWidth), t.hsyncNegative ? "negative" : "positive", t.lines,
                  static_cast<unsigned long long>(t.framePeriod), khz(t.framePeriod) * 1e3,
                  static_cast<unsigned long long>(t.vsyncWidth), t.vsyncNegative ? "negative" : "positive",
                  t.activeLines, t.firstActiveLine, static_cast<unsigned long long>(t.firstPixel),
                  static_cast<unsigned long long>(t.lastPixelEnd));
    return text;
}

}  // namespace sim
