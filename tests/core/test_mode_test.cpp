// The test mode on the user button, through the board: the button's pin, the audio stream,
// the video mode and switch lists, and the picture on the monitor.
#include <cstring>
#include <random>
#include <vector>

#include "core/dma.h"
#include "effects/tests.h"
#include "font_glyphs.h"
#include "show_fixture.h"
#include "soundengine/audio_worker.h"

namespace {

class TestMode : public ShowFixture {
protected:
    // Presses the button 1 ms from now for 5 ms and runs until it is released and served
    // (after a toggle the sound's restart may render for a few milliseconds first).
    void pressAndServe(int bounces = 0) {
        board.button().press(board.now() + kCycleMs, 5 * kCycleMs, bounces);
        board.runFor(20 * kCycleMs);
    }
    // Presses the button and runs only until the frame loop has served the press.
    void pressUntilServed() {
        const uint8_t served = testModePressesServed;
        board.button().press(board.now() + kCycleMs, 5 * kCycleMs);
        for (int i = 0; i < 300 && testModePressesServed == served; ++i) board.runFor(kCycleMs / 10);
        ASSERT_NE(testModePressesServed, served);
    }
    sim::DmaStream& audioStream() { return board.dma(1).stream(7); }

    // Mode, geometry and lists agree with the state the show or the test mode leaves.
    void expectConsistent() {
        const t_videoInstance& v = videoInstance;
        ASSERT_EQ(testModePressesServed, testModePresses);
        if (testMode) {
            ASSERT_EQ(v.mode, V320x240x8V);
            ASSERT_EQ(v.resx, 320);
            ASSERT_EQ(v.resy, 240);
            ASSERT_EQ(v.singleVramSize, 76800u);
            ASSERT_EQ(v.doubleBuffer, 0);
            ASSERT_EQ(v.vramTarget, vram);
            ASSERT_EQ(v.switchToBwAtLineSize, 1);
            ASSERT_EQ(v.switchToBwAtLine[0], 203);
            ASSERT_EQ(v.switchToColorAtLineSize, 2);
            ASSERT_EQ(v.switchToColorAtLine[0], 0);
            ASSERT_EQ(v.switchToColorAtLine[1], 235);
        } else {
            ASSERT_EQ(v.mode, V280x200x8VD);
            ASSERT_EQ(v.resx, 280);
            ASSERT_EQ(v.resy, 200);
            ASSERT_EQ(v.singleVramSize, 56000u);
            ASSERT_EQ(v.doubleBuffer, 1);
            ASSERT_TRUE((v.vramTarget == vram && v.vramDisplay == vram + 56000) ||
                        (v.vramTarget == vram + 56000 && v.vramDisplay == vram));
            const bool colour = v.switchToBwAtLineSize == 0 && v.switchToColorAtLineSize == 1;
            const bool bw = v.switchToBwAtLineSize == 1 && v.switchToColorAtLineSize == 0;
            ASSERT_TRUE(colour || bw);
            ASSERT_EQ(colour ? v.switchToColorAtLine[0] : v.switchToBwAtLine[0], 0);
        }
    }
};

bool anyNonZero(const uint8_t* p, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (p[i]) return true;
    return false;
}

}  // namespace

TEST_F(TestMode, EnteringFromTheShowAndLeavingAgain) {
    passAt(30000);
    ASSERT_TRUE(audioStream().enabled());
    ASSERT_TRUE(anyNonZero(vram + 76800, sizeof vram - 76800)) << "the show's second buffer holds a frame";
    const uint32_t showTime = globalTime;
    const int timecode = videoInstance.tc_sec * 61 + videoInstance.tc_frame;

    pressAndServe();
    EXPECT_EQ(testMode, 1);
    EXPECT_FALSE(audioStream().enabled()) << "the sound stops";
    EXPECT_EQ(testOldVideoMode, V280x200x8VD);
    EXPECT_FALSE(anyNonZero(vram + 76800, sizeof vram - 76800)) << "the mode switch cleared the frame memory";
    expectConsistent();

    // The monitor: 480 lines of 320 pixels, picture lines 202 to 233 black-and-white, the test
    // picture with the timecode at frame-buffer rows 224 to 239.
    board.runFor(40 * kCycleMs);
    runToNextMonitorFrame();
    save(last, "core_test_mode");
    EXPECT_EQ(last.timing.lines, 530);
    for (int line = 0; line < 480; ++line)
        ASSERT_EQ(last.bwAt(100, line), line >= 202 && line <= 233) << "picture line " << line;
    std::vector<uint8_t> picture(76800, 0);
    drawTestGraphic(picture.data());
    const char fixedPart[] = "m\x01\x01valix\xB3";
    const int column = sim::Monitor::columnAt(974);  // the first pixel of a 320-pixel line
    for (int line = 0; line < 480; ++line) {
        const int row = line / 2;
        for (int x = 0; x < 320; ++x) {
            uint8_t want = picture[size_t(row) * 320 + size_t(x)];
            if (row >= 224) {
                const int ch = (x - 1) / 8;
                if (x < 1 || ch >= 16) continue;  // the timecode's digits change from frame to frame
                want = ch < 9 ? glyphPixel(uint8_t(fixedPart[ch]), (x - 1) % 8, row - 224) : want;
                if (ch >= 9) continue;
            }
            ASSERT_EQ(last.at(column + x, line), want) << "pixel " << x << " of line " << line;
        }
    }
    EXPECT_EQ(globalTime, showTime) << "the show time stands still";

    pressUntilServed();
    EXPECT_EQ(testMode, 0);
    expectConsistent();
    EXPECT_EQ(videoInstance.switchToColorAtLineSize, 1);
    EXPECT_EQ(videoInstance.switchToBwAtLineSize, 0);
    EXPECT_TRUE(audioStream().enabled());
    EXPECT_EQ(audioStream().memoryAddress(), uint32_t(uintptr_t(buffer)));
    EXPECT_GE(audioStream().remaining(), 4096u - 2u * 256u) << "the ring plays from its start";
    EXPECT_FALSE(anyNonZero(vram, sizeof vram)) << "both buffers cleared";
    EXPECT_EQ(globalTime, showTime);
    for (int i = 0; i < 3 * 530 && globalTime == showTime; ++i) board.runFor(kLine);
    const uint32_t step = globalTime - showTime;
    // lastMsec followed the frames of the test mode: the show moves on by the frames since the
    // last test picture, one, or two when the mode switch cut the picture of its frame short.
    EXPECT_TRUE(step >= 16 && step <= 34) << "the first frame after leaving advances by " << step << " ms";
    const int timecodeNow = videoInstance.tc_sec * 61 + videoInstance.tc_frame + videoInstance.tc_min * 61 * 61;
    EXPECT_GT(timecodeNow - timecode, 5) << "the timecode went on counting";
}

TEST_F(TestMode, EnteringDuringTheTitleWindowRestoresItsLists) {
    passAt(76000);
    runToFrameStart();
    pressAndServe();
    ASSERT_EQ(testMode, 1);
    EXPECT_EQ(testOldSwitchToBwSize, 1);
    EXPECT_EQ(testOldSwitchToBw[0], 0);
    EXPECT_EQ(testOldSwitchToColorSize, 0);
    runToFrameStart();
    pressAndServe();
    EXPECT_EQ(videoInstance.switchToBwAtLineSize, 1);
    EXPECT_EQ(videoInstance.switchToBwAtLine[0], 0);
    EXPECT_EQ(videoInstance.switchToColorAtLineSize, 0);
    expectConsistent();
}

TEST_F(TestMode, EnteringInThe320x240ModeSwitchesNoModeAndClearsNothing) {
    passAt(140000);  // past the timeline no scene sets a mode
    videoMode(V320x240x8V);
    std::memset(vram, 0x33, sizeof vram);
    pressAndServe();
    ASSERT_EQ(testMode, 1);
    board.runFor(3 * sim::kFrameCycles);
    for (size_t i = 76800; i < sizeof vram; ++i) ASSERT_EQ(vram[i], 0x33) << "byte " << i;
    pressAndServe();
    EXPECT_EQ(testMode, 0);
    EXPECT_EQ(videoInstance.mode, V320x240x8V) << "leaving switches no mode either";
    for (size_t i = 76800; i < sizeof vram; ++i) ASSERT_EQ(vram[i], 0x33) << "byte " << i;
}

TEST_F(TestMode, ABouncingButtonTogglesOncePerRisingEdge) {
    passAt(30000);
    for (int bounces = 0; bounces <= 3; ++bounces) {
        SCOPED_TRACE(bounces);
        const uint8_t served = testModePressesServed;
        pressAndServe(bounces);
        EXPECT_EQ(uint8_t(testModePressesServed - served), bounces + 1);
        EXPECT_EQ(testMode, bounces % 2 == 0 ? 1 : 0);
        expectConsistent();
        if (testMode) pressAndServe();
        ASSERT_EQ(testMode, 0);
    }
}

// Presses at random times over a run of the show, the title window included: after every
// toggle the mode, geometry and lists agree (and the sanitizers see no write outside the
// frame buffers).
TEST_F(TestMode, AStormOfPressesLeavesModeGeometryAndListsAgreeing) {
    passAt(70000);
    std::mt19937 random(20151016);
    const sim::Cycles end = board.now() + 12 * sim::kCycleHz;
    std::vector<sim::Cycles> presses;
    for (sim::Cycles t = board.now(); t < end;) {
        t += kCycleMs * (1 + random() % 400);
        presses.push_back(t);
        board.button().press(t, kCycleMs * (1 + random() % 20), int(random() % 3));
    }
    ASSERT_GT(presses.size(), 40u);
    while (board.now() < end) {
        board.runFor(37 * kLine);
        if (testModePressesServed == testModePresses) expectConsistent();
        if (HasFatalFailure()) return;
    }
    EXPECT_GT(board.button().risingEdges(), presses.size());
}
