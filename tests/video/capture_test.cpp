// The runner's pictures and timing text from the monitor.
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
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
    // Stride 2 keeps frames 0, 2 and 4 of the five. They go to a temporary folder inside dir and
    // appear under their names only on commit.
    sim::FrameRecorder recorder(board, dir.string(), 2);
    std::string error;
    ASSERT_TRUE(recorder.open(error)) << error;
    videoMode(V280x200x8VD);
    // 280 × 200 = 56000 bytes, and each row gets its own value, from 1 for row 0 up to 200 for row
    // 199.
    for (uint32_t i = 0; i < 56000; ++i) videoInstance.vramDisplay[i] = uint8_t(1 + i / 280);
    runFrames(5);
    EXPECT_FALSE(fs::exists(dir / "frame_000000.png")) << "in place before the run ended";
    ASSERT_TRUE(recorder.commit(error)) << error;
    EXPECT_EQ(recorder.written(), 3u);
    EXPECT_EQ(recorder.failed(), 0u);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 3) << "the temporary folder is left";
    for (int k = 0; k < 5; ++k) {
        char name[32];
        std::snprintf(name, sizeof name, "frame_%06d.png", k);
        EXPECT_EQ(fs::exists(dir / name), k % 2 == 0) << name;
    }
    EXPECT_GT(fs::file_size(dir / "frame_000004.png"), 1000u);

    std::string text = sim::describeTiming(lastFrame().timing);
    // A frame is 5338 × 530 = 2829140 clocks. 168 MHz divided by these counts gives 31.47 kHz and
    // 59.38 Hz.
    EXPECT_NE(text.find("line 5338 clocks (31.47 kHz), hsync 641 clocks negative"), std::string::npos) << text;
    EXPECT_NE(text.find("frame 530 lines, 2829140 clocks (59.38 Hz), vsync 10812 clocks negative"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("picture 400 lines from line 35, pixels from clock 1213"), std::string::npos) << text;
}

TEST_F(Capture, AFrameThatCannotBeWrittenIsCounted) {
    namespace fs = std::filesystem;
    std::string error;
    sim::FrameRecorder missing(board, std::string(DEMO_ARTIFACTS) + "/no/such/directory", 1);
    // open fails when the target folder does not exist.
    EXPECT_FALSE(missing.open(error));
    // The folder goes after the recorder made its temporary folder in it.
    const fs::path dir = fs::path(DEMO_ARTIFACTS) / "capture_gone";
    fs::create_directories(dir);
    sim::FrameRecorder recorder(board, dir.string(), 1);
    ASSERT_TRUE(recorder.open(error)) << error;
    // Removing the folder after open makes every frame write fail. Stride 1 over two frames gives
    // two failures, and the first one names frame 0.
    fs::remove_all(dir);
    videoMode(V320x240x8V);
    runFrames(2);
    EXPECT_EQ(recorder.written(), 0u);
    EXPECT_EQ(recorder.failed(), 2u);
    EXPECT_NE(recorder.firstFailure().find("frame_000000.png"), std::string::npos);
}

}  // namespace
