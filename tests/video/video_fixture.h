// A board running the video firmware from the test thread, with the monitor's frames.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/board.h"
#include "devices/monitor.h"
#include "firmware.h"
#include "system/system_stm32f4xx.h"
#include "video/video.h"

class VideoFixture : public ::testing::Test {
protected:
    void SetUp() override {
        sim::connectFirmware(board);
        SystemInit();  // the 168 MHz clock tree the timing assumes
        board.monitor().onFrame([this](const sim::Monitor::Frame& f) { frames.push_back(f); });
        videoInit();
    }

    // Runs until `n` more frames have completed on the monitor.
    void runFrames(size_t n) {
        size_t want = frames.size() + n;
        for (int guard = 0; frames.size() < want && guard < int(n + 3) * 600; ++guard) board.runFor(5338);
        ASSERT_GE(frames.size(), want) << "the monitor saw no complete frames";
    }

    const sim::Monitor::Frame& lastFrame() const { return frames.back(); }

    // Saves a frame's picture where a person can look at it.
    void save(const sim::Monitor::Frame& f, const std::string& name) {
        std::string path = std::string(DEMO_ARTIFACTS) + "/" + name + ".png";
        EXPECT_TRUE(f.writePng(path)) << path;
    }

    sim::Board board;
    std::vector<sim::Monitor::Frame> frames;
};
