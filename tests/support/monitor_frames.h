// The monitor's frames as the tests keep them, and two frames' timing compared.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "devices/monitor.h"

// Keeps every frame the monitor completes from now on, in order.
inline void recordFrames(sim::Monitor& monitor, std::vector<sim::Monitor::Frame>& frames) {
    monitor.onFrame([&frames](const sim::Monitor::Frame& f) { frames.push_back(f); });
}

// What may differ between a frame's timing and the one it is compared with.
struct TimingSlack {
    sim::Cycles linePeriod = 0;    // the shortest line may be this much shorter, the longest this much longer
    sim::Cycles lastPixelEnd = 0;  // the last pixel may end this much later
    bool anyFramePeriod = false;   // the frame period is not compared
    bool anyFirstPixel = false;    // the first pixel is not compared (the caller does)
};

// The same timing, field by field, but for the slack.
inline ::testing::AssertionResult sameTiming(const sim::Monitor::Timing& got, const sim::Monitor::Timing& want,
                                             const TimingSlack& slack = {}) {
    ::testing::AssertionResult bad = ::testing::AssertionFailure();
    bool ok = true;
    auto within = [&](const char* name, int64_t x, int64_t lo, int64_t hi) {
        if (x >= lo && x <= hi) return;
        ok = false;
        bad << name << " " << x << " for " << lo;
        if (hi != lo) bad << ".." << hi;
        bad << "; ";
    };
    auto field = [&](const char* name, int64_t x, int64_t y) { within(name, x, y, y); };
    const int64_t line = int64_t(slack.linePeriod);
    within("shortest line", got.linePeriodMin, int64_t(want.linePeriodMin) - line, want.linePeriodMin);
    within("longest line", got.linePeriodMax, want.linePeriodMax, int64_t(want.linePeriodMax) + line);
    field("hsync width", got.hsyncWidth, want.hsyncWidth);
    field("hsync polarity", got.hsyncNegative, want.hsyncNegative);
    if (!slack.anyFramePeriod) field("frame period", got.framePeriod, want.framePeriod);
    field("lines", got.lines, want.lines);
    field("vsync width", got.vsyncWidth, want.vsyncWidth);
    field("vsync polarity", got.vsyncNegative, want.vsyncNegative);
    field("active lines", got.activeLines, want.activeLines);
    field("first active line", got.firstActiveLine, want.firstActiveLine);
    if (!slack.anyFirstPixel) field("first pixel", got.firstPixel, want.firstPixel);
    within("last pixel end", got.lastPixelEnd, want.lastPixelEnd, int64_t(want.lastPixelEnd + slack.lastPixelEnd));
    field("port zero at line starts", got.portZeroAtLineStarts, want.portZeroAtLineStarts);
    return ok ? ::testing::AssertionSuccess() : bad;
}
