// A VGA monitor on the board's video connector: horizontal sync on PA8, vertical sync on
// PC6, the eight pixel lines PE0-PE7 and the colour/black-and-white switch PB1.
//
// It sees only these signals with their times. It measures the line and frame timing and
// samples each line as a 640x480 VGA monitor would place it: the visible window starts 35
// lines after the leading edge of the vertical sync and 961 clocks (5.72 us) after the
// leading edge of the horizontal sync, and it is cut into pixels of 13 clocks. Like a flat
// panel it adjusts its sampling phase to the signal: each line's pixels are sampled in the
// middle of the 13 clocks that start at the line's first change of the port.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "core/chip.h"
#include "core/gpio.h"

namespace sim {

class Monitor {
public:
    static constexpr int kWidth = 328;   // 13-clock pixels in the visible part of a line
    static constexpr int kHeight = 480;  // visible lines
    static constexpr Cycles kPixelCycles = 13;
    static constexpr Cycles kWindowStart = 961;  // clocks from the horizontal sync's leading edge
    static constexpr int kFirstVisibleLine = 35;  // lines from the vertical sync's leading edge

    // What the monitor measured over one frame.
    struct Timing {
        Cycles linePeriodMin = 0, linePeriodMax = 0;  // between leading edges of the sync
        Cycles hsyncWidth = 0;                        // the sync pulse, at the frame's end
        bool hsyncNegative = true;                    // the pulse is low
        Cycles framePeriod = 0;                       // since the previous frame's vertical sync
        int lines = 0;                                // lines in the frame
        Cycles vsyncWidth = 0;
        bool vsyncNegative = true;
        // Pixels: the lines where the port left 0, the first of them, and the earliest
        // start and latest end of a non-zero value within a line, from its line's start.
        int activeLines = 0;
        int firstActiveLine = -1;
        Cycles firstPixel = 0, lastPixelEnd = 0;
        bool portZeroAtLineStarts = true;  // the port read 0 at every line's sync edge
    };

    struct Frame {
        uint64_t index = 0;          // frames completed before this one
        Cycles start = 0;            // leading edge of its vertical sync
        std::vector<uint8_t> value;  // kWidth x kHeight port bytes
        std::vector<uint8_t> bw;     // 1 where the black-and-white switch was set
        Timing timing;

        uint8_t at(int x, int y) const { return value[size_t(y) * kWidth + size_t(x)]; }
        bool bwAt(int x, int y) const { return bw[size_t(y) * kWidth + size_t(x)] != 0; }
        // The picture as 8-bit RGB: colour pixels from red bits 0-2, green 3-5, blue 6-7;
        // black-and-white pixels show the byte as a grey level.
        std::vector<uint8_t> rgb() const;
        bool writePng(const std::string& path) const;
    };

    explicit Monitor(Chip& chip);

    // Called with each frame as it completes (at the next frame's vertical sync).
    void onFrame(std::function<void(const Frame&)> callback) { callbacks_.push_back(std::move(callback)); }
    uint64_t framesSeen() const { return framesSeen_; }
    const Frame& lastFrame() const { return last_; }
    bool hasFrame() const { return framesSeen_ > 0; }

    // The window column where a pixel starting `cycles` after the line's sync edge shows.
    static int columnAt(Cycles cycles) { return int((cycles - kWindowStart) / kPixelCycles); }

private:
    void onHsync(Cycles t, bool level);
    void onVsync(Cycles t, bool level);
    void onPort(Cycles t, uint8_t value);
    void onPortRun(const PinRun& run);
    void startLine(Cycles t);
    void finishLine();
    void samplePort(uint8_t* out, Cycles first) const;
    void sampleSwitch(uint8_t* out, Cycles first) const;
    void finishFrame();
    void notePixelStart(Cycles offset);
    int row() const { return lineInFrame_ - kFirstVisibleLine; }

    // A sync input: its polarity and pulse width from the last full period.
    struct Sync {
        bool negative = true;
        Cycles fall = 0, rise = 0, width = 0;
        // Takes a change of the pin; true at the leading edge of a pulse.
        bool edge(Cycles t, bool level);
    };
    Sync hsync_, vsync_;
    bool haveLine_ = false, haveFrame_ = false, frameStartPending_ = false;
    Cycles lineStart_ = 0, frameStart_ = 0, vsyncEdge_ = 0;
    int lineInFrame_ = 0;
    // Port state.
    uint8_t port_ = 0;
    bool bwSwitch_ = false;
    bool lineActive_ = false, firstPixelKnown_ = false;
    // The current line: the port and the switch at its start and their changes after.
    // The port's changes come in segments: value i of a segment, portBytes_[first + i],
    // holds from start + i x step on (a single change is a segment of one value).
    struct PortSegment {
        Cycles start, step;
        uint32_t first, count;
    };
    uint8_t lineStartPort_ = 0;
    bool lineStartBw_ = false;
    std::vector<PortSegment> portSegments_;
    std::vector<uint8_t> portBytes_;
    std::vector<std::pair<Cycles, bool>> bwChanges_;
    // The pixel port's pins.
    struct PortInput : PinListener {
        Monitor* monitor = nullptr;
        void pinsChanged(Cycles t, uint16_t before, uint16_t after) override {
            if ((before ^ after) & 0xFF) monitor->onPort(t, uint8_t(after));
        }
        void pinRun(const PinRun& run) override {
            if (run.mask & 0xFF) monitor->onPortRun(run);
        }
    };
    PortInput portInput_;
    Frame current_, last_;
    uint64_t framesSeen_ = 0;
    std::vector<std::function<void(const Frame&)>> callbacks_;
};

}  // namespace sim
