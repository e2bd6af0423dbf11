// The whole firmware from reset on the board model: init and the frame loop in the
// firmware's thread, stopped between runs so a test can look at it or set the show time.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "board/board.h"
#include "devices/button.h"
#include "devices/monitor.h"
#include "devices/speaker.h"
#include "firmware.h"
#include "font_glyphs.h"
#include "images/images.h"
#include "main.h"
#include "video/video.h"

// The badge's opaque bytes stand at its place in a 280-pixel-wide buffer.
inline bool badgeAt(const uint8_t* buf) {
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            const uint8_t b = uint8_t(img40x40_badge[y * 40 + x]);
            if (b != 0 && buf[y * 280 + 1 + x] != b) return false;
        }
    return true;
}

class ShowFixture : public ::testing::Test {
public:
    static constexpr sim::Cycles kLine = 5338;

protected:
    void SetUp() override {
        board.monitor().onFrame([this](const sim::Monitor::Frame& f) {
            last = f;
            ++monitorFrames;
        });
        board.speaker().keepFrames();  // the sound is compared value for value
        sim::startFirmwareFromReset(board);
        // init sets up the codec over I2C (a few ms), then the first pass starts the video.
        board.runFor(kCycleMs * 30);
        ASSERT_NE(videoInstance.mode, UNINITIALIZED) << "the first scene frame selects its mode";
    }

    static constexpr sim::Cycles kCycleMs = sim::kCycleHz / 1000;

    // Runs until the frame interrupt has counted the next frame (at most a line after it).
    void runToFrameStart() {
        const int32_t f = videoInstance.current_frame;
        for (int i = 0; i < 2 * 530 && videoInstance.current_frame == f; ++i) board.runFor(kLine);
        ASSERT_NE(videoInstance.current_frame, f) << "no frame interrupt";
    }
    // From a frame's start to past the end of its picture: the frame loop has made its pass.
    void runPass() { board.runFor(460 * kLine); }

    // The frame loop's show milliseconds of a frame count: 16.6667 ms a frame, truncated.
    static uint32_t msecOf(int32_t frame) {
        const double p = double(frame) * 16.6667;
        return p > 0 ? uint32_t(p) : 0;
    }
    // Makes the next pass run at show time t: sets globalTime to t less the pass's timeGone.
    void aimShowTime(uint32_t t) {
        runToFrameStart();
        globalTime = t - (msecOf(videoInstance.current_frame) - lastMsec);
    }
    // A pass at show time t; returns with the frame drawn and flipped.
    void passAt(uint32_t t) {
        aimShowTime(t);
        runPass();
        ASSERT_EQ(globalTime, t);
    }

    // The buffer the last pass drew (flipped to the display in the double-buffered modes).
    const uint8_t* drawn() const {
        return videoInstance.doubleBuffer ? videoInstance.vramDisplay : videoInstance.vramTarget;
    }

    // Runs until the monitor has completed a frame that started after now.
    void runToNextMonitorFrame() {
        const uint64_t want = monitorFrames + 2;
        for (int i = 0; i < 4 * 530 && monitorFrames < want; ++i) board.runFor(kLine);
        ASSERT_GE(monitorFrames, want);
    }

    void save(const sim::Monitor::Frame& f, const std::string& name) {
        const std::string path = std::string(DEMO_ARTIFACTS) + "/" + name + ".png";
        EXPECT_TRUE(f.writePng(path)) << path;
    }

    sim::Board board;  // with the processor's interrupt entry latency
    sim::Monitor::Frame last;
    uint64_t monitorFrames = 0;
};
