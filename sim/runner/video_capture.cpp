#include "video_capture.h"

#include <algorithm>
#include <cstdio>

#include "devices/png_writer.h"
#include "output_file.h"

namespace sim {

namespace {

// Writes through a temporary name; false with `error` set.
bool writePng(const std::string& path, int width, const std::vector<uint8_t>& rgb, std::string& error) {
    OutputFile out;
    if (!out.open(path, error)) return false;
    if (!writeRgbPng(out.stream(), width, Monitor::kHeight, rgb)) {
        error = "cannot write '" + path + "': the PNG could not be written";
        return false;
    }
    return out.commit(error);
}

}  // namespace

FrameRecorder::FrameRecorder(Board& board, std::string dir, uint64_t stride)
    : dir_(std::move(dir)), stride_(stride ? stride : 1) {
    board.monitor().onFrame([this](const Monitor::Frame& f) {
        if (f.index % stride_ != 0) return;
        char name[32];
        std::snprintf(name, sizeof name, "/frame_%06llu.png", static_cast<unsigned long long>(f.index));
        std::string error;
        if (writePng(dir_ + name, Monitor::kWidth, f.rgb(), error)) {
            ++written_;
        } else if (failed_++ == 0) {
            firstFailure_ = error;
        }
    });
}

std::vector<uint8_t> picture4x3(const Monitor::Frame& frame) {
    const std::vector<uint8_t> rgb = frame.rgb();
    std::vector<uint8_t> out(size_t(kStillWidth) * Monitor::kHeight * 3);
    // Output column x covers sampled columns [x * w / W, (x + 1) * w / W), in units of 1/W.
    constexpr int w = Monitor::kWidth, W = kStillWidth;
    for (int y = 0; y < Monitor::kHeight; ++y) {
        const uint8_t* row = &rgb[size_t(y) * w * 3];
        uint8_t* o = &out[size_t(y) * W * 3];
        for (int x = 0; x < W; ++x) {
            const int from = x * w, to = (x + 1) * w;
            unsigned sum[3] = {0, 0, 0};
            for (int s = from / W; s * W < to; ++s) {
                const int part = std::min(to, (s + 1) * W) - std::max(from, s * W);
                for (int c = 0; c < 3; ++c) sum[c] += unsigned(part) * row[s * 3 + c];
            }
            for (int c = 0; c < 3; ++c) o[x * 3 + c] = uint8_t((sum[c] + w / 2) / w);
        }
    }
    return out;
}

StillRecorder::StillRecorder(Board& board, std::vector<Still> stills) : stills_(std::move(stills)) {
    board.monitor().onFrame([this](const Monitor::Frame& f) {
        std::vector<uint8_t> picture;
        for (Still& s : stills_) {
            if (s.written || !s.error.empty() || f.start < s.at) continue;
            if (picture.empty()) picture = picture4x3(f);
            s.written = writePng(s.path, kStillWidth, picture, s.error);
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
