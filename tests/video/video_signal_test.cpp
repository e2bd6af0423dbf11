// The video signal as the monitor on the board sees it: timing, pictures, switch lines.
#include <gtest/gtest.h>

#include "core/dma.h"
#include "effects/fixedfont.h"
#include "core/tim.h"
#include "platform_reg.h"
#include "stm32f4xx.h"
#include "video/video_signal.h"
#include "video_fixture.h"

namespace {

using Monitor = sim::Monitor;
// Cycles from an interrupt's request to its handler. They are added to the end of the last pixel,
// which the following interrupt ends.
constexpr sim::Cycles kLatency = sim::kInterruptEntryCycles;

// A pattern in which every pixel of a buffer differs from its neighbours and none is 0.
uint8_t patternAt(int x, int y) { return uint8_t(1 + (x * 7 + y * 13) % 255); }

// Fills a w × h buffer row by row from f(x, y).
void fill(uint8_t* buffer, int w, int h, uint8_t (*f)(int, int)) {
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) buffer[y * w + x] = f(x, y);
}

// Compares the monitor's picture with a frame buffer shown from window column `column`,
// each buffer row on `scan` lines; returns the number of differing pixels.
int pictureMismatches(const Monitor::Frame& f, const uint8_t* buffer, int w, int h, int column, int scan) {
    int bad = 0;
    for (int line = 0; line < h * scan; ++line)
        for (int x = 0; x < w; ++x)
            if (f.at(column + x, line) != buffer[(line / scan) * w + x]) ++bad;
    return bad;
}

// True when every pixel outside columns [column, column + w) and below line `lines` is 0.
bool blankOutside(const Monitor::Frame& f, int column, int w, int lines) {
    for (int y = 0; y < Monitor::kHeight; ++y)
        for (int x = 0; x < Monitor::kWidth; ++x)
            if ((y >= lines || x < column || x >= column + w) && f.at(x, y) != 0) return false;
    return true;
}

using VideoSignal = VideoFixture;

TEST_F(VideoSignal, ShowModeTimingAndPictureAsMeasured) {
    videoMode(V280x200x8VD);
    fill(videoInstance.vramDisplay, 280, 200, patternAt);
    runFrames(3);
    const Monitor::Frame& f = lastFrame();
    const Monitor::Timing& t = f.timing;
    // Each line lasts 5338 cycles, and no line differs from another.
    EXPECT_EQ(t.linePeriodMin, 5338u);
    EXPECT_EQ(t.linePeriodMax, 5338u);
    EXPECT_EQ(t.lines, 530);
    // 530 × 5338 = 2,829,140 cycles per frame.
    EXPECT_EQ(t.framePeriod, 530u * 5338u);  // 59.38 Hz
    EXPECT_TRUE(t.hsyncNegative);
    EXPECT_EQ(t.hsyncWidth, 641u);
    EXPECT_TRUE(t.vsyncNegative);
    // 51 × 106 × 2 = 10812 cycles, about two lines.
    EXPECT_EQ(t.vsyncWidth, 51u * 106u * 2u) << "51 counts of the frame timer";
    EXPECT_EQ(t.activeLines, 400);
    // The picture starts 35 lines into the frame and shows each of its 200 rows twice.
    EXPECT_EQ(t.firstActiveLine, 35);
    EXPECT_EQ(t.firstPixel, 1213u);
    // Pixels follow every 13 cycles from count 1213, so pixel 279 starts at 1213 + 3627 = 4840.
    EXPECT_EQ(t.lastPixelEnd, 1213u + 279u * 13u + kLatency) << "blanked by the interrupt after the last byte";
    EXPECT_TRUE(t.portZeroAtLineStarts);

    // Converts the first pixel's timer count into the monitor picture's column.
    const int column = Monitor::columnAt(1213);
    EXPECT_EQ(pictureMismatches(f, videoInstance.vramDisplay, 280, 200, column, 2), 0);
    EXPECT_TRUE(blankOutside(f, column, 280, 400));
    save(f, "video_280x200_pattern");

}

TEST_F(VideoSignal, PositiveSyncPolarityIsMeasuredAsSuch) {
    videoMode(V280x200x8VD);
    fill(videoInstance.vramDisplay, 280, 200, patternAt);
    // The timers set up again with positive pulses, as a mode switch does it.
    const t_videoInstance& v = videoInstance;
    // Sets both sync timers again with the mode's own values but positive pulses. The widths and
    // the line timing stay as they are with negative pulses.
    HSYNC_TIMER_Config(v.hsyncPixelDmaStartOffset, v.hsyncTimerPeriod, v.hsyncSyncLength, POSITIVE);
    VSYNC_TIMER_Config(v.vsyncTimerPeriod, v.vsyncTimerPrescaler, v.vsyncSyncLength, POSITIVE);
    TIM_Cmd(TIM3, ENABLE);
    TIM_Cmd(TIM1, ENABLE);
    runFrames(3);
    const Monitor::Timing& t = lastFrame().timing;
    EXPECT_FALSE(t.hsyncNegative);
    EXPECT_EQ(t.hsyncWidth, 641u);
    EXPECT_FALSE(t.vsyncNegative);
    EXPECT_EQ(t.vsyncWidth, 51u * 106u * 2u);
    EXPECT_EQ(t.linePeriodMax, 5338u);
    EXPECT_EQ(t.firstPixel, 1213u);
    EXPECT_EQ(pictureMismatches(lastFrame(), v.vramDisplay, 280, 200, Monitor::columnAt(1213), 2), 0);
}

TEST_F(VideoSignal, ReadsDuringALineSeeTheTransferAsFarAsTimeHasCome) {
    videoMode(V280x200x8VD);
    fill(videoInstance.vramDisplay, 280, 200, patternAt);
    runFrames(1);
    while (videoInstance.current_y != 101) board.runFor(1000);  // line 100 is being sent
    while (board.tim1().counter() < 1213 + 13 * 100) board.runFor(7);
    const uint32_t count = board.tim1().counter();
    // Pixels sent so far: at count 2513, (2513 − 1213) / 13 + 1 = 101.
    const uint32_t sent = (count - 1213) / 13 + 1;
    // The pixel timer is expected to count modulo 13 in step with count − 1200; at 2513 that is
    // 1313 % 13 = 0.
    EXPECT_EQ(TIM8->CNT, (count - 1200) % 13);
    // The port holds the last pixel sent, index sent − 1 of row 50.
    EXPECT_EQ(GPIOE->ODR & 0xFF, patternAt(int(sent) - 1, 50));
    // The stream's remaining count is the 280 pixels of the line minus those sent.
    EXPECT_EQ(DMA2_Stream1->NDTR, 280u - sent);  // (a status read: it is the last one here)
}

TEST_F(VideoSignal, AfterEveryPictureLineThePortIsZeroAndThePixelTimerStopped) {
    videoMode(V280x200x8VD);
    fill(videoInstance.vramDisplay, 280, 200, patternAt);
    runFrames(1);
    while (board.tim1().counter() < 4900 || board.tim1().counter() > 5000) board.runFor(50);
    int checked = 0;
    // The loop above left the board between counts 4900 and 5000 of a line. That is after the last
    // pixel of a 280-pixel line (4840 plus the latency) and before the line ends at 5338; stepping
    // whole lines keeps this phase.
    for (int line = 0; line < 530; ++line, board.runFor(5338)) {
        int y = videoInstance.current_y;
        // A current_y of 1 to 400 means picture line y − 1 was the last one armed, and at this
        // phase it has ended.
        if (y >= 1 && y <= 400) {
            ASSERT_EQ(GPIOE->ODR & 0xFF, 0u) << "line " << y - 1;
            ASSERT_FALSE(board.tim8().running()) << "line " << y - 1;
            ASSERT_FALSE(DMA2_Stream1->CR & DMA_SxCR_EN) << "the stream disabled itself";
            ++checked;
        }
    }
    // Every one of the 400 picture lines was checked.
    EXPECT_GE(checked, 400);
}

TEST_F(VideoSignal, TestModeSends480LinesOf320PixelsFromCount974) {
    // 320 × 240 in a single buffer, shown from the start of vram.
    videoMode(V320x240x8V);
    fill(vram, 320, 240, patternAt);
    runFrames(2);
    const Monitor::Frame& f = lastFrame();
    EXPECT_EQ(f.timing.lines, 530);
    EXPECT_EQ(f.timing.linePeriodMin, 5338u);
    EXPECT_EQ(f.timing.activeLines, 480);
    EXPECT_EQ(f.timing.firstActiveLine, 35);
    // The first pixel is at 974, 13 counts after the offset of 961 that the mode stores; each row
    // appears on two of the 480 lines.
    EXPECT_EQ(f.timing.firstPixel, 974u);
    EXPECT_EQ(f.timing.lastPixelEnd, 974u + 319u * 13u + kLatency);
    const int column = Monitor::columnAt(974);
    EXPECT_EQ(pictureMismatches(f, vram, 320, 240, column, 2), 0);
    EXPECT_TRUE(blankOutside(f, column, 320, 480));
    save(f, "video_320x240_pattern");
}

TEST_F(VideoSignal, SwitchingModesWhileTheSignalRunsRestartsItWithTheNewGeometry) {
    videoMode(V280x200x8VD);
    runFrames(1);
    board.runFor(200 * 5338 + 2000);  // in the middle of a picture line
    videoMode(V320x240x8V);
    fill(vram, 320, 240, patternAt);
    runFrames(3);
    const Monitor::Frame& f = lastFrame();
    EXPECT_EQ(f.timing.linePeriodMin, 5338u);
    EXPECT_EQ(f.timing.lines, 530);
    EXPECT_EQ(f.timing.firstPixel, 974u);
    EXPECT_EQ(pictureMismatches(f, vram, 320, 240, Monitor::columnAt(974), 2), 0);
    // Switches back, to show that the 280-pixel geometry returns as well.
    videoMode(V280x200x8VD);
    fill(videoInstance.vramDisplay, 280, 200, patternAt);
    runFrames(3);
    EXPECT_EQ(lastFrame().timing.firstPixel, 1213u);
    EXPECT_EQ(pictureMismatches(lastFrame(), videoInstance.vramDisplay, 280, 200, Monitor::columnAt(1213), 2), 0);
}

TEST_F(VideoSignal, FlipShowsTheOtherBufferFromTheNextFrame) {
    videoMode(V280x200x8VD);
    // In the double-buffered mode, the display buffer lies right after the target.
    uint8_t* first = videoInstance.vramDisplay;
    uint8_t* second = videoInstance.vramTarget;
    // Two pictures that differ everywhere: one colour throughout, and two halves in two other
    // colours.
    fill(first, 280, 200, [](int, int) { return uint8_t(0x05); });
    fill(second, 280, 200, [](int x, int) { return uint8_t(x < 140 ? 0x28 : 0x80); });
    runFrames(2);
    const int column = Monitor::columnAt(1213);
    EXPECT_EQ(pictureMismatches(lastFrame(), first, 280, 200, column, 2), 0);

    // Flip in the vertical blank, as the main loop does.
    while (!videoInstance.vblank_flag) board.runFor(1000);
    videoFlip();
    // videoFlip swaps the two pointers.
    EXPECT_EQ(videoInstance.vramDisplay, second);
    EXPECT_EQ(videoInstance.vramTarget, first);
    runFrames(2);
    // frames[size − 2] is the first complete frame after the flip.
    EXPECT_EQ(pictureMismatches(frames[frames.size() - 2], second, 280, 200, column, 2), 0)
        << "the frame after the flip shows the other buffer";
    save(lastFrame(), "video_flip_second_buffer");
    videoFlip();
    EXPECT_EQ(videoInstance.vramDisplay, first) << "two flips restore both pointers";
    EXPECT_EQ(videoInstance.vramTarget, second);
}

TEST_F(VideoSignal, AFrameLoopInTheFirmwaresThreadShowsItsBuffersInTurn) {
    videoMode(V280x200x8VD);
    uint8_t* a = videoInstance.vramDisplay;
    uint8_t* b = videoInstance.vramTarget;
    fill(a, 280, 200, patternAt);
    // b is 255 minus a's pattern. As a runs from 1 to 255, every pixel of b differs from the same
    // pixel of a.
    fill(b, 280, 200, [](int x, int y) { return uint8_t(255 - patternAt(x, y)); });
    // The main loop's shape: wait for the end of the picture, flip, clear the flag.
    board.startFirmware([] {
        // Runs in the firmware's thread while the test thread advances the board. The flag is
        // cleared after the flip, so each vertical blank flips once.
        for (;;) {
            while (!videoInstance.vblank_flag) PLATFORM_IDLE();
            videoFlip();
            videoInstance.vblank_flag = 0;
        }
    });
    runFrames(6);
    const int column = Monitor::columnAt(1213);
    const size_t last = frames.size() - 1;
    // Each of the last four frames must show exactly one buffer, and each of the last three must
    // show a different buffer from the frame before it.
    for (size_t k = last - 3; k <= last; ++k) {
        int onA = pictureMismatches(frames[k], a, 280, 200, column, 2);
        int onB = pictureMismatches(frames[k], b, 280, 200, column, 2);
        EXPECT_TRUE((onA == 0) != (onB == 0)) << "frame " << k << ": " << onA << " / " << onB;
        if (k > last - 3) {
            int before = pictureMismatches(frames[k - 1], a, 280, 200, column, 2);
            EXPECT_NE(onA == 0, before == 0) << "frames " << k - 1 << " and " << k << " show the same buffer";
        }
    }
}

// Line periods after the frame interrupt, sampled just after each line interrupt's compare.
struct LineLog {
    // current_y as read in each of the 530 line periods.
    std::vector<int> currentY;
    // The periods in which vblank_flag was found set.
    std::vector<int> vblankSetAt;
};

LineLog logOneFrame(sim::Board& board) {
    // Step into line period 0 of the next frame, past its line interrupt.
    int32_t frame = videoInstance.current_frame;
    while (videoInstance.current_frame == frame) board.runFor(1000);
    while (board.tim1().counter() < 100) board.runFor(10);
    // The loops above waited for the frame counter to move, then for count 100, past the compare
    // of period 0's line interrupt.
    LineLog log;
    videoInstance.vblank_flag = 0;
    for (int period = 0; period < 530; ++period) {
        log.currentY.push_back(videoInstance.current_y);
        if (videoInstance.vblank_flag) {
            log.vblankSetAt.push_back(period);
            videoInstance.vblank_flag = 0;
        }
        // Advances one line, keeping the phase.
        board.runFor(5338);
    }
    return log;
}

TEST_F(VideoSignal, LineCounterAndVblankInGraphicsModes) {
    videoMode(V280x200x8VD);
    runFrames(1);
    LineLog log = logOneFrame(board);
    // After the line interrupt of period p the counter reads -35 + p + 1.
    EXPECT_EQ(log.currentY[0], -34);
    EXPECT_EQ(log.currentY[35], 1) << "period 35 armed picture line 0";
    // −35 + 435 + 1 = 401, and the counter stays there until the frame interrupt resets it.
    EXPECT_EQ(log.currentY[435], 401);
    EXPECT_EQ(log.currentY[436], 401) << "no line interrupt after the end of the picture";
    EXPECT_EQ(log.currentY[529], 401);
    EXPECT_EQ(log.vblankSetAt, std::vector<int>{435}) << "once, in the period after the last picture line";
}

TEST_F(VideoSignal, TimecodeRollsOverAfterSixtyAndEachModeSwitchCountsAFrame) {
    // Before any mode is set, the frame counter is −1.
    EXPECT_EQ(videoInstance.current_frame, -1);
    videoMode(V280x200x8VD);
    board.runFor(40);
    EXPECT_EQ(videoInstance.current_frame, 0) << "the forced update runs the frame interrupt at once";
    // The frame interrupt sets the line counter to −35, 35 lines ahead of the picture.
    EXPECT_EQ(videoInstance.current_y, -35);
    EXPECT_EQ(videoInstance.tc_frame, 1);

    // Sets the timecode fields close to their wrap.
    videoInstance.tc_frame = 58;
    videoInstance.tc_sec = 59;
    videoInstance.tc_min = 255;
    std::vector<int> f, s, m;
    for (int i = 0; i < 3; ++i) {
        board.runFor(sim::kFrameCycles);
        f.push_back(videoInstance.tc_frame);
        s.push_back(videoInstance.tc_sec);
        m.push_back(videoInstance.tc_min);
    }
    // tc_frame runs from 0 to 60 and wraps to 0 after holding 60 for a frame; the wrap carries
    // into tc_sec, taking it from 59 to 60.
    EXPECT_EQ(f, (std::vector<int>{59, 60, 0}));
    EXPECT_EQ(s, (std::vector<int>{59, 59, 60}));
    // tc_min moves only when tc_sec wraps.
    EXPECT_EQ(m, (std::vector<int>{255, 255, 255}));
    videoInstance.tc_frame = 60;
    videoInstance.tc_sec = 60;
    board.runFor(sim::kFrameCycles);
    // With both frame and second at 60, one frame wraps both and carries into tc_min, taking it
    // from 255 to 0.
    EXPECT_EQ(videoInstance.tc_frame, 0);
    EXPECT_EQ(videoInstance.tc_sec, 0);
    EXPECT_EQ(videoInstance.tc_min, 0) << "minutes wrap after 255";

    int32_t before = videoInstance.current_frame;
    videoMode(V320x240x8V);
    board.runFor(40);
    EXPECT_EQ(videoInstance.current_frame, before + 1);
}

TEST_F(VideoSignal, SwitchingToTheCurrentModeChangesNothing) {
    videoMode(V280x200x8VD);
    board.runFor(1000);
    // Markers in video memory and in the text plane that a full reconfiguration would clear.
    vram[123] = 0x42;
    vram[100000] = 0x24;
    tram[5] = 'x';
    uint32_t count = board.tim1().counter();
    // From here on the board records every register write.
    board.recordWrites(true);
    videoMode(V280x200x8VD);
    EXPECT_TRUE(board.writes().empty()) << "no register is touched";
    // The frame timer keeps counting from where it was; it is not restarted.
    EXPECT_EQ(board.tim1().counter(), count);
    EXPECT_EQ(vram[123], 0x42);
    EXPECT_EQ(vram[100000], 0x24);
    EXPECT_EQ(tram[5], 'x');
}

TEST_F(VideoSignal, FreeRunModeIsOnlyStored) {
    videoMode(V280x200x8VD);
    vram[7] = 0x11;
    board.recordWrites(true);
    videoMode(V400LINE_FREERUN);
    EXPECT_TRUE(board.writes().empty());
    EXPECT_EQ(videoInstance.mode, V400LINE_FREERUN);
    EXPECT_EQ(vram[7], 0x11);
    // resx keeps 280 from the mode before.
    EXPECT_EQ(videoInstance.resx, 280);
    // The previous mode now differs from the stored one: it reconfigures fully.
    videoMode(V280x200x8VD);
    // The full switch cleared video memory.
    EXPECT_EQ(vram[7], 0);
    EXPECT_FALSE(board.writes().empty());
}

TEST_F(VideoSignal, InitSetsUpPinsAndStartValuesWithoutASignal) {
    const t_videoInstance& v = videoInstance;
    EXPECT_EQ(v.mode, UNINITIALIZED);
    // −100 lines: no frame has run yet.
    EXPECT_EQ(v.current_y, -100);
    EXPECT_EQ(v.current_frame, -1);
    EXPECT_EQ(v.vblank_flag, 1);
    EXPECT_EQ(v.vblank, 1);
    // Both switch lists are empty.
    EXPECT_EQ(v.switchToBwAtLineSize + v.switchToColorAtLineSize, 0);
    EXPECT_EQ(fixedFontInstanceVga.stride, 128) << "the fixed font is set up";
    // Each pin has two mode bits, so 0x5555 sets 01 for each of pins 0 to 7.
    EXPECT_EQ(GPIOE->MODER & 0xFFFF, 0x5555u) << "PE0-PE7 outputs";
    EXPECT_EQ(GPIOB->MODER & 0xC, 0x4u) << "PB1 output";
    // Bits 16 and 17 of GPIOA's MODER hold pin 8's mode. Value 2 selects an alternate function,
    // which the low nibble of AFR[1] gives.
    EXPECT_EQ((GPIOA->MODER >> 16) & 3, 2u);
    EXPECT_EQ((GPIOA->AFR[1] & 0xF), 1u) << "PA8 on TIM1";
    // Pin 6 of GPIOC is in alternate-function mode, with its function in bits 24 to 27 of AFR[0].
    EXPECT_EQ((GPIOC->MODER >> 12) & 3, 2u);
    EXPECT_EQ((GPIOC->AFR[0] >> 24) & 0xF, 2u) << "PC6 on TIM3";
    // Runs three frames' time without setting a mode: no timer starts, the port stays 0 and the
    // monitor counts no frame.
    board.runFor(3 * sim::kFrameCycles);
    EXPECT_FALSE(board.tim1().running() || board.tim3().running() || board.tim8().running());
    EXPECT_EQ(GPIOE->ODR & 0xFF, 0u);
    EXPECT_EQ(board.monitor().framesSeen(), 0u);
    EXPECT_EQ(v.current_frame, -1);
}

TEST_F(VideoSignal, ModeTableValues) {
    videoMode(V280x200x8VD);
    const t_videoInstance& v = videoInstance;
    EXPECT_EQ(v.resx, 280);
    EXPECT_EQ(v.resy, 200);
    // 280 × 200 = 56000 bytes per buffer; the target is the first buffer and the display the
    // second.
    EXPECT_EQ(v.singleVramSize, 56000u);
    EXPECT_EQ(v.vramTarget, vram);
    EXPECT_EQ(v.vramDisplay, vram + 56000);
    EXPECT_EQ(v.vblank, 1);
    EXPECT_EQ(v.doubleBuffer, 1);
    EXPECT_EQ(v.hardwareResY, 400);
    // A mode switch clears all of video memory and sets every text cell to code 0 with attribute
    // 7.
    for (uint32_t i = 0; i < kVideoVramSize; ++i) ASSERT_EQ(vram[i], 0) << i;
    for (uint32_t i = 0; i < kVideoTextCells; ++i) {
        ASSERT_EQ(tram[i], 0);
        ASSERT_EQ(tram_fx[i], 7);
    }
    videoMode(V320x240x8V);
    EXPECT_EQ(v.vramTarget, vram);
    EXPECT_EQ(v.vramDisplay, vram);
    // 320 × 240 = 76800 bytes, one buffer that is both shown and drawn.
    EXPECT_EQ(v.singleVramSize, 76800u);
    EXPECT_EQ(v.doubleBuffer, 0);
    // 961 + 13 = 974, the count of the first pixel.
    EXPECT_EQ(v.hsyncPixelDmaStartOffset, 961);
    videoMode(VT40x30);
    EXPECT_EQ(v.textMode, 1);
    EXPECT_EQ(v.textCols, 40);
    EXPECT_EQ(v.textRows, 30);
    // 29 × 40 = 1160, so the scroll region is rows 0 to 28.
    EXPECT_EQ(v.textScrollTrigger, 1160);
    EXPECT_EQ(v.vramDisplay, vram + 5120);
    EXPECT_EQ(v.singleVramSize, 5120u);
}

TEST_F(VideoSignal, AModeAboveTheTextModeNeverReturns) {
    vram[9] = 0x33;
    bool returned = false;
    board.startFirmware([&] {
        // Mode 9 lies above the text mode, 7. The call runs in the firmware thread because it does
        // not return.
        videoMode(e_videoMode(9));
        returned = true;
    });
    board.runFor(3 * sim::kFrameCycles);
    EXPECT_FALSE(returned);
    EXPECT_EQ(videoInstance.mode, 9);
    EXPECT_EQ(vram[9], 0) << "the memory was cleared first";
    EXPECT_EQ(videoInstance.lowerEndOfFrame, 488) << "the defaults were stored";
    EXPECT_FALSE(board.tim1().running()) << "no timer was started";
}

// Switch lists, each case as a picture: the lines shown black-and-white.
struct SwitchCase {
    // Names both the test case and its saved picture.
    const char* name;
    e_videoMode mode;
    // The switch lists as they are written into videoInstance's arrays.
    std::vector<uint16_t> bw, colour;
    int bwFrom, bwTo;  // picture lines shown black-and-white, [from, to)
};
// Lets gtest print a case by its name.
void PrintTo(const SwitchCase& c, std::ostream* os) { *os << c.name; }

class SwitchLists : public VideoFixture, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(SwitchLists, LinesShowTheSwitchedOutput) {
    const SwitchCase& c = GetParam();
    videoMode(c.mode);
    uint8_t* shown = videoInstance.vramDisplay;
    // (x + y) | 1 makes every pixel odd, so no pixel is 0 and each one shows in either output.
    fill(shown, videoInstance.resx, videoInstance.resy, [](int x, int y) { return uint8_t((x + y) | 1); });
    t_videoInstance& v = videoInstance;
    // Copies the case's lists into the instance's arrays and sets their lengths; the lists must
    // fit those arrays.
    for (size_t i = 0; i < c.bw.size(); ++i) v.switchToBwAtLine[i] = c.bw[i];
    v.switchToBwAtLineSize = uint8_t(c.bw.size());
    for (size_t i = 0; i < c.colour.size(); ++i) v.switchToColorAtLine[i] = c.colour[i];
    v.switchToColorAtLineSize = uint8_t(c.colour.size());
    runFrames(2);
    const Monitor::Frame& f = lastFrame();
    // The first pixel's column is the mode's pixel DMA start offset plus 13 (961 + 13 = 974 in the
    // 320-pixel mode).
    int column = Monitor::columnAt(v.hsyncPixelDmaStartOffset + 13);
    std::vector<int> wrong;
    for (int line = 0; line < v.hardwareResY; ++line) {
        bool expected = line >= c.bwFrom && line < c.bwTo;
        // Checks the first and last pixel of each line; a line is wrong if either disagrees.
        if (f.bwAt(column, line) != expected || f.bwAt(column + v.resx - 1, line) != expected) wrong.push_back(line);
    }
    EXPECT_TRUE(wrong.empty()) << c.name << ": " << wrong.size() << " lines wrong, first " << wrong.front();
    save(f, std::string("video_switch_") + c.name);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SwitchLists,
    ::testing::Values(SwitchCase{"colour_0", V280x200x8VD, {}, {0}, 0, 0},
                      SwitchCase{"bw_0", V280x200x8VD, {0}, {}, 0, 400},
                      SwitchCase{"colour_0_235_bw_203", V320x240x8V, {203}, {0, 235}, 202, 234},
                      SwitchCase{"same_line_in_both", V280x200x8VD, {0}, {0}, 0, 0}),
    [](const ::testing::TestParamInfo<SwitchCase>& i) { return std::string(i.param.name); });

}  // namespace
