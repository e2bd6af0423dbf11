// The frame loop: show milliseconds from the frame counter, the title window, the end of the
// timeline, and the free-running mode that stops the loop.
#include <cstring>

#include "images/images.h"
#include "show_fixture.h"

namespace {

// Compares only the first 184 rows of 280 bytes (51520 bytes), the picture above the 16-row
// timecode line at the bottom of the 200-row frame.
bool titleAt(const uint8_t* buf) {
    for (size_t i = 0; i < 184 * 280; ++i)
        if (buf[i] != uint8_t(img280x200_title_bw[i])) return false;
    return true;
}

}  // namespace

using FrameLoop = ShowFixture;

TEST_F(FrameLoop, MillisecondsFromTheFrameCounter) {
    const struct {
        int32_t frame;
        uint32_t msec;
    } cases[] = {{-1, 0}, {0, 0}, {1, 16}, {3, 50}, {60, 1000}, {8313, 138550}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frame);
        runToFrameStart();
        videoInstance.current_frame = c.frame;
        // With lastMsec at zero, the whole msec of the frame becomes the pass's timeGone.
        lastMsec = 0;
        globalTime = 100000;
        runPass();
        // Only the low 16 bits of the step reach globalTime: for frame 8313 that is 138550 &
        // 0xFFFF, which is 7478.
        EXPECT_EQ(globalTime, 100000 + (c.msec & 0xFFFF)) << "timeGone is handed on in 16 bits";
        EXPECT_EQ(lastMsec, c.msec);
    }
}

TEST_F(FrameLoop, TheTitleWindowShowsThePictureInBlackAndWhiteWithoutBadge) {
    const struct {
        uint32_t t;
        bool title;
    } cases[] = {{75000, false}, {75001, true}, {77000, true}, {78499, true}, {78500, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.t);
        passAt(c.t);
        const t_videoInstance& v = videoInstance;
        if (c.title) {
            EXPECT_EQ(v.switchToBwAtLineSize, 1);
            EXPECT_EQ(v.switchToBwAtLine[0], 0);
            EXPECT_EQ(v.switchToColorAtLineSize, 0);
            EXPECT_TRUE(titleAt(drawn()));
            EXPECT_FALSE(badgeAt(drawn()));
        } else {
            EXPECT_EQ(v.switchToBwAtLineSize, 0);
            EXPECT_EQ(v.switchToColorAtLineSize, 1);
            EXPECT_EQ(v.switchToColorAtLine[0], 0);
            EXPECT_TRUE(badgeAt(drawn()));
        }
    }
    // On the monitor: the title frame is black-and-white from its first line to its last.
    passAt(76000);
    runToNextMonitorFrame();
    save(last, "core_title_window");
    // Samples every seventh monitor line at column 20.
    for (int y = 0; y < sim::Monitor::kHeight; y += 7) ASSERT_TRUE(last.bwAt(20, y)) << "line " << y;
}

TEST_F(FrameLoop, PastTheEndOfTheTimelineNothingIsDrawnButTheTimecodeAndTheBuffersFlip) {
    passAt(138549);
    EXPECT_TRUE(badgeAt(drawn()));
    for (uint32_t t : {138550u, 138567u, 200000u}) {
        SCOPED_TRACE(t);
        aimShowTime(t);
        // The 0x5A fill marks the bytes a pass leaves untouched in the whole 280 by 200 buffer.
        std::memset(videoInstance.vramTarget, 0x5A, 56000);
        uint8_t* const target = videoInstance.vramTarget;
        runPass();
        ASSERT_EQ(globalTime, t);
        EXPECT_EQ(videoInstance.vramDisplay, target) << "the buffers flip";
        for (size_t i = 0; i < 184 * 280; ++i) ASSERT_EQ(target[i], 0x5A) << "byte " << i;
        size_t timecode = 0;
        // Counts the changed bytes from row 184 on, where the timecode line is drawn.
        for (size_t i = 184 * 280; i < 56000; ++i) timecode += target[i] != 0x5A;
        EXPECT_GT(timecode, 16u * 8u) << "the timecode line is drawn";
    }
}

TEST_F(FrameLoop, TheFreeRunningModeStopsTheLoopForGood) {
    passAt(30000);
    runToFrameStart();
    videoInstance.mode = V400LINE_FREERUN;
    const uint32_t t = globalTime;
    const int32_t frame = videoInstance.current_frame;
    // Five frame periods give the loop time for several passes if it were still running.
    board.runFor(5 * sim::kFrameCycles);
    EXPECT_EQ(globalTime, t);
    EXPECT_GE(videoInstance.current_frame, frame + 4) << "interrupts go on";
}
