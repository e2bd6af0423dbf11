#include "monitor.h"

#include <algorithm>

#include "core/gpio.h"
#include "pixel_byte.h"
#include "png_writer.h"

namespace sim {

Monitor::Monitor(Board& board) {
    current_.value.assign(size_t(kWidth) * kHeight, 0);
    current_.bw.assign(size_t(kWidth) * kHeight, 0);
    board.gpio('A').listen([this](Cycles t, uint16_t old, uint16_t now) {
        if ((old ^ now) & (1u << 8)) onHsync(t, now & (1u << 8));
    });
    board.gpio('C').listen([this](Cycles t, uint16_t old, uint16_t now) {
        if ((old ^ now) & (1u << 6)) onVsync(t, now & (1u << 6));
    });
    board.gpio('E').listen([this](Cycles t, uint16_t old, uint16_t now) {
        if ((old ^ now) & 0xFF) onPort(t, uint8_t(now));
    });
    board.gpio('B').listen([this](Cycles t, uint16_t old, uint16_t now) {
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
    if (haveLine_ && lineStart_ == t && portChanges_.empty()) {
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
    portChanges_.clear();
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
        if (!portChanges_.empty()) {
            int64_t first = int64_t(portChanges_.front().first) - int64_t(kWindowStart);
            phase = Cycles(((first % int64_t(kPixelCycles)) + int64_t(kPixelCycles)) % int64_t(kPixelCycles));
        }
        uint8_t* value = &current_.value[size_t(r) * kWidth];
        uint8_t* bw = &current_.bw[size_t(r) * kWidth];
        uint8_t v = lineStartPort_;
        bool b = lineStartBw_;
        size_t pi = 0, bi = 0;
        for (int x = 0; x < kWidth; ++x) {
            Cycles at = kWindowStart + phase + Cycles(x) * kPixelCycles + kPixelCycles / 2;
            while (pi < portChanges_.size() && portChanges_[pi].first <= at) v = portChanges_[pi++].second;
            while (bi < bwChanges_.size() && bwChanges_[bi].first <= at) b = bwChanges_[bi++].second;
            value[x] = v;
            bw[x] = uint8_t(b);
        }
    }
    Timing& tm = current_.timing;
    if (lineActive_) {
        ++tm.activeLines;
        if (tm.firstActiveLine < 0) tm.firstActiveLine = lineInFrame_;
    }
    ++tm.lines;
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
        portChanges_.push_back({off, value});
    }
    port_ = value;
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
