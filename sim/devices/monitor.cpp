#include "monitor.h"

#include <algorithm>
#include <cstring>

#include "core/gpio.h"
#include "pixel_byte.h"
#include "png_writer.h"

namespace sim {

Monitor::Monitor(Chip& chip) {
    current_.value.assign(size_t(kWidth) * kHeight, 0);
    current_.bw.assign(size_t(kWidth) * kHeight, 0);
    chip.gpio('A').listen([this](Cycles t, uint16_t old, uint16_t now) {
        if ((old ^ now) & (1u << 8)) onHsync(t, now & (1u << 8));
    });
    chip.gpio('C').listen([this](Cycles t, uint16_t old, uint16_t now) {
        if ((old ^ now) & (1u << 6)) onVsync(t, now & (1u << 6));
    });
    portInput_.monitor = this;
    chip.gpio('E').listen(portInput_);
    chip.gpio('B').listen([this](Cycles t, uint16_t old, uint16_t now) {
        if (!((old ^ now) & (1u << 1))) return;
        bwSwitch_ = now & (1u << 1);
        if (haveLine_) bwChanges_.push_back({t - lineStart_, bwSwitch_});
    });
}

bool Monitor::Sync::edge(Cycles t, bool level) {
    if (level) {
        rise = t;
    } else {
        if (rise > fall && fall > 0) {
            // Both phases of the last period are known: the pulse is the shorter one.
            Cycles low = rise - fall, high = t - rise;
            negative = low < high;
            width = negative ? low : high;
        }
        fall = t;
    }
    return negative ? !level : level;
}

void Monitor::onHsync(Cycles t, bool level) {
    if (hsync_.edge(t, level)) startLine(t);
}

void Monitor::onVsync(Cycles t, bool level) {
    if (!vsync_.edge(t, level)) return;
    vsyncEdge_ = t;
    if (haveLine_ && lineStart_ == t && portSegments_.empty()) {
        // The line that starts with the sync is the new frame's first.
        finishFrame();
        lineInFrame_ = 0;
    } else {
        frameStartPending_ = true;
    }
}

void Monitor::startLine(Cycles t) {
    if (haveLine_) {
        finishLine();
        Cycles period = t - lineStart_;
        Timing& tm = current_.timing;
        if (tm.linePeriodMin == 0 || period < tm.linePeriodMin) tm.linePeriodMin = period;
        tm.linePeriodMax = std::max(tm.linePeriodMax, period);
    }
    if (port_ != 0) current_.timing.portZeroAtLineStarts = false;
    haveLine_ = true;
    lineStart_ = t;
    lineStartPort_ = port_;
    lineStartBw_ = bwSwitch_;
    portSegments_.clear();
    portBytes_.clear();
    bwChanges_.clear();
    lineActive_ = port_ != 0;
    if (lineActive_) notePixelStart(0);
    if (frameStartPending_ && t >= vsyncEdge_) {
        frameStartPending_ = false;
        finishFrame();
        lineInFrame_ = 0;
    } else {
        ++lineInFrame_;
    }
}

void Monitor::finishLine() {
    int r = row();
    if (haveFrame_ && r >= 0 && r < kHeight) {
        // Sampling phase from the line's first change; samples in the middle of a pixel.
        Cycles phase = 0;
        if (!portSegments_.empty()) {
            int64_t first = int64_t(portSegments_.front().start) - int64_t(kWindowStart);
            phase = Cycles(((first % int64_t(kPixelCycles)) + int64_t(kPixelCycles)) % int64_t(kPixelCycles));
        }
        const Cycles first = kWindowStart + phase + kPixelCycles / 2;  // the time of sample 0
        samplePort(&current_.value[size_t(r) * kWidth], first);
        sampleSwitch(&current_.bw[size_t(r) * kWidth], first);
    }
    Timing& tm = current_.timing;
    if (lineActive_) {
        ++tm.activeLines;
        if (tm.firstActiveLine < 0) tm.firstActiveLine = lineInFrame_;
    }
    ++tm.lines;
}

namespace {

// The first index in [from, n) whose byte is not b, or n.
uint32_t firstOther(const uint8_t* v, uint32_t from, uint32_t n, uint8_t b) {
    const uint64_t all = 0x0101010101010101ull * b;
    uint32_t i = from;
    for (uint64_t w; i + 8 <= n; i += 8) {
        std::memcpy(&w, v + i, 8);
        if (w != all) break;
    }
    while (i < n && v[i] == b) ++i;
    return i;
}

// The last index below `end` whose byte is not b, or -1.
int64_t lastOther(const uint8_t* v, uint32_t end, uint8_t b) {
    const uint64_t all = 0x0101010101010101ull * b;
    int64_t i = int64_t(end) - 1;
    for (uint64_t w; i >= 7; i -= 8) {
        std::memcpy(&w, v + i - 7, 8);
        if (w != all) break;
    }
    while (i >= 0 && v[i] == b) --i;
    return i;
}

// The first sample at or after `t`, for samples from `first` on.
int sampleAtOrAfter(Cycles t, Cycles first) {
    if (t <= first) return 0;
    Cycles k = (t - first + Monitor::kPixelCycles - 1) / Monitor::kPixelCycles;
    return int(std::min<Cycles>(k, Monitor::kWidth));
}

}  // namespace

// The port's value at each sample: from the last segment that started by then, the value
// of its step the sample falls in (its last value after its end).
void Monitor::samplePort(uint8_t* out, Cycles first) const {
    int x = 0;
    const size_t n = portSegments_.size();
    int end = n ? sampleAtOrAfter(portSegments_[0].start, first) : kWidth;
    std::fill(out, out + end, lineStartPort_);
    x = end;
    for (size_t k = 0; k < n && x < kWidth; ++k) {
        const PortSegment& s = portSegments_[k];
        end = k + 1 < n ? sampleAtOrAfter(portSegments_[k + 1].start, first) : kWidth;
        if (end <= x) continue;
        const uint8_t* bytes = &portBytes_[s.first];
        if (s.count == 1) {
            std::fill(out + x, out + end, bytes[0]);
            x = end;
            continue;
        }
        Cycles at = first + Cycles(x) * kPixelCycles;
        uint32_t i = uint32_t(std::min<Cycles>((at - s.start) / s.step, s.count - 1));
        if (s.step == kPixelCycles) {  // one value per sample, then the last one
            int n = std::min(end - x, int(s.count - i));
            std::copy(bytes + i, bytes + i + n, out + x);
            std::fill(out + x + n, out + end, bytes[s.count - 1]);
            x = end;
            continue;
        }
        Cycles next = s.start + Cycles(i + 1) * s.step;  // where step i + 1 begins
        for (; x < end; ++x, at += kPixelCycles) {
            while (at >= next && i + 1 < s.count) {
                ++i;
                next += s.step;
            }
            out[x] = bytes[i];
        }
    }
}

void Monitor::sampleSwitch(uint8_t* out, Cycles first) const {
    int x = 0;
    bool b = lineStartBw_;
    for (const auto& [at, level] : bwChanges_) {
        int end = sampleAtOrAfter(at, first);
        if (end > x) {
            std::fill(out + x, out + end, uint8_t(b));
            x = end;
        }
        b = level;
    }
    std::fill(out + x, out + kWidth, uint8_t(b));
}

void Monitor::finishFrame() {
    if (haveFrame_) {
        current_.index = framesSeen_;
        current_.start = frameStart_;
        current_.timing.framePeriod = vsyncEdge_ - frameStart_;
        current_.timing.hsyncWidth = hsync_.width;
        current_.timing.hsyncNegative = hsync_.negative;
        current_.timing.vsyncWidth = vsync_.width;
        current_.timing.vsyncNegative = vsync_.negative;
        last_ = current_;
        ++framesSeen_;
        for (auto& c : callbacks_) c(last_);
    }
    haveFrame_ = true;
    frameStart_ = vsyncEdge_;
    current_.timing = Timing{};
    firstPixelKnown_ = false;
    std::fill(current_.value.begin(), current_.value.end(), 0);
    std::fill(current_.bw.begin(), current_.bw.end(), 0);
}

void Monitor::notePixelStart(Cycles offset) {
    Timing& tm = current_.timing;
    if (!firstPixelKnown_ || offset < tm.firstPixel) tm.firstPixel = offset;
    firstPixelKnown_ = true;
}

void Monitor::onPort(Cycles t, uint8_t value) {
    if (haveLine_ && haveFrame_) {
        Cycles off = t - lineStart_;
        Timing& tm = current_.timing;
        if (value != 0 && port_ == 0) {
            notePixelStart(off);
            lineActive_ = true;
        }
        if (port_ != 0) tm.lastPixelEnd = std::max(tm.lastPixelEnd, off);
        portSegments_.push_back({off, 1, uint32_t(portBytes_.size()), 1});
        portBytes_.push_back(value);
    }
    port_ = value;
}


// The same as onPort for each change of the run, keeping the stretch from its first
// change to its last as one segment.
void Monitor::onPortRun(const PinRun& run) {
    const uint8_t fixed = uint8_t(run.before & ~run.mask), mask = uint8_t(run.mask);
    const uint8_t* src = run.data;  // the low byte of each item
    const uint32_t stride = run.itemBytes, count = run.count;
    if (!(haveLine_ && haveFrame_)) {
        port_ = uint8_t(fixed | (src[size_t(count - 1) * stride] & mask));
        return;
    }
    const size_t base = portBytes_.size();
    if (stride == 1 && mask == 0xFF) {
        portBytes_.insert(portBytes_.end(), src, src + count);
    } else {
        portBytes_.resize(base + count);
        for (uint32_t i = 0; i < count; ++i) portBytes_[base + i] = uint8_t(fixed | (src[size_t(i) * stride] & mask));
    }
    const uint8_t* v = &portBytes_[base];
    // Value i changes the port when it differs from the one before (before the first: the
    // port's value).
    const uint8_t before = port_;
    const uint32_t first = firstOther(v, 0, count, before);
    if (first == count) {
        portBytes_.resize(base);
        return;
    }
    port_ = v[count - 1];
    // The last change: into the stretch of the last value.
    const int64_t beforeTail = lastOther(v, count, port_);
    const uint32_t last = beforeTail < int64_t(first) ? first : uint32_t(beforeTail + 1);
    // The first change from 0: the first change itself, or the first value after a 0.
    uint32_t rise = first;
    if (before != 0) {
        const void* zero = std::memchr(v + first, 0, count - first);
        rise = zero ? firstOther(v, uint32_t(static_cast<const uint8_t*>(zero) - v), count, 0) : count;
    }
    // The last change from a value other than 0: the last change itself, or where the
    // stretch of zeros before it began.
    int64_t fall = last;
    if ((last == 0 ? before : v[last - 1]) == 0) {
        const int64_t j = lastOther(v, last, 0);
        fall = j >= 0 ? j + 1 : (before != 0 ? 0 : -1);
    }
    if (rise < count) {
        notePixelStart(run.time(rise) - lineStart_);
        lineActive_ = true;
    }
    Timing& tm = current_.timing;
    if (fall >= 0) tm.lastPixelEnd = std::max(tm.lastPixelEnd, run.time(uint32_t(fall)) - lineStart_);
    portBytes_.resize(base + last + 1);
    portSegments_.push_back({run.time(first) - lineStart_, run.step, uint32_t(base + first), last - first + 1});
}

std::vector<uint8_t> Monitor::Frame::rgb() const {
    std::vector<uint8_t> out(value.size() * 3);
    for (size_t i = 0; i < value.size(); ++i) {
        uint8_t v = value[i];
        uint8_t* p = &out[i * 3];
        if (bw[i]) {
            p[0] = p[1] = p[2] = v;
        } else {
            pixelByteToRgb(v, p);
        }
    }
    return out;
}

bool Monitor::Frame::writePng(const std::string& path) const { return writeRgbPng(path, kWidth, kHeight, rgb()); }

}  // namespace sim
