/*
 * Records the monitor's output as PNG files. FrameRecorder and StillRecorder each register a frame
 * callback with the board's monitor in their constructors, so files are written as frames
 * complete. Both write under temporary names and only put files under their final names at
 * commit(). picture4x3 averages a frame down to kStillWidth columns for stills, and describeTiming
 * formats measured timing as one line.
 */
#include "video_capture.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "devices/png_writer.h"
#include "output_file.h"

namespace sim {

FrameRecorder::FrameRecorder(Board& board, std::string dir, uint64_t stride)
    : dir_(std::move(dir)), stride_(stride ? stride : 1) {
    board.monitor().onFrame([this](const Monitor::Frame& f) {
        // Until open() has made the folder its path is empty, so frames are dropped; with stride 3
        // only frames 0, 3, 6, ... pass.
        if (f.index % stride_ != 0 || folder_.path().empty()) return;
        char name[kFrameNameBytes];
        frameName(f.index, name);
        const std::string path = folder_.path() + "/" + name;
        // Noted before fopen, so a signal arriving while the file is being made still finds and
        // removes it.
        folder_.note(f.index);
        std::string why;
        if (std::FILE* file = std::fopen(path.c_str(), "wbe")) {
            const bool ok = writeRgbPng(file, Monitor::kWidth, Monitor::kHeight, f.rgb());
            if (std::fclose(file) != 0 || !ok) why = "the PNG could not be written";
        } else {
            why = std::strerror(errno);
        }
        if (why.empty()) {
            written_.push_back(f.index);
            return;
        }
        // A failed frame is unlinked and never listed in written_, so commit() moves no partial
        // PNG; only the first failure's message is kept, and later ones are just counted.
        unlink(path.c_str());
        if (failed_++ == 0) firstFailure_ = "cannot write '" + dir_ + "/" + name + "': " + why;
    });
}

bool FrameRecorder::open(std::string& error) {
    if (folder_.create(dir_, stride_)) return true;
    error = "cannot make a folder in '" + dir_ + "': " + std::strerror(errno);
    return false;
}

bool FrameRecorder::commit(std::string& error) {
    for (uint64_t index : written_) {
        char name[kFrameNameBytes];
        frameName(index, name);
        const std::string to = dir_ + "/" + name;
        if (std::rename((folder_.path() + "/" + name).c_str(), to.c_str()) != 0) {
            error = "cannot write '" + to + "': " + std::strerror(errno);
            return false;
        }
    }
    // Reached only when every written frame was renamed out.
    folder_.remove();
    return true;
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
            // Each output column spans exactly w units, so the weights always sum to w. With w =
            // 800 and W = 640, column 0 spans [0, 800): sample 0 weighs 640 and sample 1 weighs
            // 160.
            const int from = x * w, to = (x + 1) * w;
            unsigned sum[3] = {0, 0, 0};
            for (int s = from / W; s * W < to; ++s) {
                const int part = std::min(to, (s + 1) * W) - std::max(from, s * W);
                for (int c = 0; c < 3; ++c) sum[c] += unsigned(part) * row[s * 3 + c];
            }
            // Adding w / 2 before dividing rounds the weighted average to nearest rather than
            // down.
            for (int c = 0; c < 3; ++c) o[x * 3 + c] = uint8_t((sum[c] + w / 2) / w);
        }
    }
    return out;
}

StillRecorder::StillRecorder(Board& board, std::vector<Still> stills)
    : stills_(std::move(stills)), files_(stills_.size()) {
    board.monitor().onFrame([this](const Monitor::Frame& f) {
        std::vector<uint8_t> picture;
        for (size_t i = 0; i < stills_.size(); ++i) {
            Still& s = stills_[i];
            // Each still is tried at most once: it is skipped once written or failed. The scaled
            // picture is computed only when some still is due, and is shared by all stills due on
            // this frame.
            if (s.written || !s.error.empty() || f.start < s.at) continue;
            if (picture.empty()) picture = picture4x3(f);
            files_[i] = std::make_unique<OutputFile>();
            OutputFile& file = *files_[i];
            // A failed open leaves s.error set, which keeps the still from being tried again on
            // later frames.
            if (!file.open(s.path, s.error)) continue;
            if (!writeRgbPng(file.stream(), kStillWidth, Monitor::kHeight, picture)) {
                file.discard();
                s.error = "cannot write '" + s.path + "': the PNG could not be written";
                continue;
            }
            // Only closes the temporary; the rename to s.path waits for commit().
            s.written = file.close(s.error);
        }
    });
}

void StillRecorder::commit() {
    for (size_t i = 0; i < stills_.size(); ++i) {
        // files_[i] is dereferenced only for a written still, whose OutputFile was made. Reset
        // destroys every OutputFile, which discards the temporary of any still that was not
        // committed.
        if (stills_[i].written && !files_[i]->commit(stills_[i].error)) stills_[i].written = false;
        files_[i].reset();
    }
}

std::string describeTiming(const Monitor::Timing& t) {
    // Cycles per line or frame become kHz; a zero period yields 0 instead of a division by zero,
    // and the frame rate is scaled back by 1e3 to Hz.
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
