// A board running the video firmware from the test thread, with the monitor's frames.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/board.h"
#include "devices/monitor.h"
#include "firmware.h"
#include "monitor_frames.h"
#include "system/system_stm32f4xx.h"
#include "video/video.h"

class VideoFixture : public ::testing::Test {
protected:
    void SetUp() override {
        sim::connectFirmware(board);
        SystemInit();  // the 168 MHz clock tree the timing assumes
        recordFrames(board.monitor(), frames);
        videoInit();
    }

    // Runs until `n` more frames have completed on the monitor.
    void runFrames(size_t n) {
        size_t want = frames.size() + n;
        for (int guard = 0; frames.size() < want && guard < int(n + 3) * 600; ++guard) board.runFor(5338);
        ASSERT_GE(frames.size(), want) << "the monitor saw no complete frames";
    }

    const sim::Monitor::Frame& lastFrame() const { return frames.back(); }

    // The pixels of a 280 x 200 buffer that the monitor shows otherwise: row y on lines 2y
    // and 2y + 1, from the first pixel column of the 280-pixel modes.
    static int mismatches280(const sim::Monitor::Frame& f, const uint8_t* buffer) {
        const int column = sim::Monitor::columnAt(1213);
        int bad = 0;
        for (int line = 0; line < 400; ++line)
            for (int x = 0; x < 280; ++x) bad += f.at(column + x, line) != buffer[(line / 2) * 280 + x];
        return bad;
    }

    // Shows the render buffer as the frame loop does, checks the monitor's picture against it
    // and saves it; the buffers are swapped back afterwards.
    void showRenderBuffer(const std::string& name) {
        videoFlip();
        runFrames(2);
        EXPECT_EQ(mismatches280(lastFrame(), videoInstance.vramDisplay), 0) << name;
        save(lastFrame(), name);
        videoFlip();
    }

    // Saves a frame's picture where a person can look at it.
    void save(const sim::Monitor::Frame& f, const std::string& name) {
        std::string path = std::string(DEMO_ARTIFACTS) + "/" + name + ".png";
        EXPECT_TRUE(f.writePng(path)) << path;
    }

    sim::Board board;
    std::vector<sim::Monitor::Frame> frames;
};
