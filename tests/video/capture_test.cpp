// The runner's pictures and timing text from the monitor.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "video_capture.h"
#include "video_fixture.h"

namespace {

class Capture : public VideoFixture {};

TEST_F(Capture, RecorderWritesEveryNthFrameAndTimingReadsAsMeasured) {
    namespace fs = std::filesystem;
    fs::path dir = fs::path(DEMO_ARTIFACTS) / "capture_stride";
    fs::remove_all(dir);
    fs::create_directories(dir);
    sim::FrameRecorder recorder(board, dir.string(), 2);
    videoMode(V280x200x8VD);
    for (uint32_t i = 0; i < 56000; ++i) videoInstance.vramDisplay[i] = uint8_t(1 + i / 280);
    runFrames(5);
    EXPECT_EQ(recorder.written(), 3u);
    EXPECT_EQ(recorder.failed(), 0u);
    for (int k = 0; k < 5; ++k) {
        char name[32];
        std::snprintf(name, sizeof name, "frame_%06d.png", k);
        EXPECT_EQ(fs::exists(dir / name), k % 2 == 0) << name;
    }
    EXPECT_GT(fs::file_size(dir / "frame_000004.png"), 1000u);

    std::string text = sim::describeTiming(lastFrame().timing);
    EXPECT_NE(text.find("line 5338 clocks (31.47 kHz), hsync 641 clocks negative"), std::string::npos) << text;
    EXPECT_NE(text.find("frame 530 lines, 2829140 clocks (59.38 Hz), vsync 10812 clocks negative"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("picture 400 lines from line 35, pixels from clock 1213"), std::string::npos) << text;
}

TEST_F(Capture, AFrameThatCannotBeWrittenIsCounted) {
    sim::FrameRecorder recorder(board, std::string(DEMO_ARTIFACTS) + "/no/such/directory", 1);
    videoMode(V320x240x8V);
    runFrames(2);
    EXPECT_EQ(recorder.written(), 0u);
    EXPECT_EQ(recorder.failed(), 2u);
    EXPECT_NE(recorder.firstFailure().find("frame_000000.png"), std::string::npos);
}

}  // namespace
