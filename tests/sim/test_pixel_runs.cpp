// Pixel runs: the requests of the pixel stream that are due at one catch-up reach the port
// and the monitor as one batch. A line delivered that way shows exactly as the same line
// delivered one change at a time, and the registers read in the middle of it agree.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "board/board.h"
#include "core/gpio.h"
#include "core/tim.h"
#include "devices/monitor.h"
#include "firmware.h"
#include "firmware_reset.h"
#include "monitor_frames.h"
#include "stm32f4xx.h"
#include "stm32f4xx_gpio.h"
#include "system/system_stm32f4xx.h"
#include "video/video.h"

namespace {

using sim::Monitor;

constexpr sim::Cycles kLine = 5338;
constexpr uint32_t kFirstRequest = 1213;  // line-timer count of a line's first pixel request
constexpr uint32_t kWidth = 280;
// Where the controller steps in: 100 pixels and 5 clocks into picture line 100.
constexpr int kActionLine = 100;
constexpr uint32_t kActionCount = kFirstRequest + 13 * 100 + 5;
constexpr uint32_t kBwEndCount = 3000;  // three lines later, the switch goes back

enum class Action { None, BlackAndWhite, Disable };

struct RunCase {
    const char* name;
    int darkPixels;       // leading black pixels of every buffer row
    uint32_t pixelStart;  // line-timer count that starts the pixel timer (0: the mode's own)
    Action action;
};

// What a run of the show's video mode left.
struct Capture {
    std::vector<Monitor::Frame> frames;
    size_t actionFrame = 0;  // the frame the action falls in
    uint32_t ndtr = 0, odr = 0;
    uint64_t batches = 0;  // runs the pixel port handed its listeners
};

struct RunCounter : sim::PinListener {
    uint64_t runs = 0;
    void pinsChanged(sim::Cycles, uint16_t, uint16_t) override {}
    void pinRun(const sim::PinRun&) override { ++runs; }
};

uint8_t patternAt(int x, int row) { return uint8_t(1 + (x * 7 + row * 13) % 255); }

// With `batches` off, the pixel timer's update interrupt is enabled (though not in the
// NVIC): then it cannot pace the stream, and every request is an event of its own.
Capture show(const RunCase& c, bool batches) {
    firmwareReset();
    sim::Board board;  // with the processor's interrupt entry latency
    sim::connectFirmware(board);
    SystemInit();
    RunCounter counter;
    board.gpio('E').listen(counter);
    Capture out;
    recordFrames(board.monitor(), out.frames);
    videoInit();
    videoMode(V280x200x8VD);
    for (int row = 0; row < 200; ++row)
        for (int x = 0; x < int(kWidth); ++x)
            videoInstance.vramDisplay[row * kWidth + x] = x < c.darkPixels ? 0 : patternAt(x, row);
    if (c.pixelStart) TIM1->CCR4 = c.pixelStart;
    if (!batches) TIM8->DIER |= TIM_DIER_UIE;

    while (out.frames.size() < 2) board.runFor(kLine);
    while (videoInstance.current_y != kActionLine + 1) board.runFor(500);
    out.actionFrame = out.frames.size();
    const sim::Cycles lineStart = board.now() - board.tim1().counter();
    board.runUntil(lineStart + kActionCount);
    out.ndtr = DMA2_Stream1->NDTR;
    out.odr = GPIOE->ODR;
    if (c.action == Action::BlackAndWhite) {
        GPIOB->BSRR = GPIO_BSRR_BS1;
        board.runUntil(lineStart + 3 * kLine + kBwEndCount);
        GPIOB->BSRR = GPIO_BSRR_BR1;
    } else if (c.action == Action::Disable) {
        DMA2_Stream1->CR &= ~DMA_SxCR_EN;
    }
    board.runFor(3 * sim::kFrameCycles);
    out.batches = counter.runs;
    return out;
}

class PixelRuns : public ::testing::TestWithParam<RunCase> {};

TEST_P(PixelRuns, ABatchShowsAsTheSameChangesOneByOne) {
    const RunCase& c = GetParam();
    const Capture single = show(c, false);
    const Capture batch = show(c, true);
    EXPECT_EQ(single.batches, 0u) << "the reference sees single changes only";
    EXPECT_GT(batch.batches, 0u) << "the pixels came as batches";

    ASSERT_GE(batch.frames.size(), batch.actionFrame + 2);
    ASSERT_EQ(batch.frames.size(), single.frames.size());
    EXPECT_EQ(batch.actionFrame, single.actionFrame);
    for (size_t i = 0; i < batch.frames.size(); ++i) {
        EXPECT_EQ(batch.frames[i].start, single.frames[i].start) << "frame " << i;
        EXPECT_TRUE(batch.frames[i].value == single.frames[i].value) << "pixels of frame " << i;
        EXPECT_TRUE(batch.frames[i].bw == single.frames[i].bw) << "switch of frame " << i;
        EXPECT_TRUE(sameTiming(batch.frames[i].timing, single.frames[i].timing)) << "frame " << i;
    }
    EXPECT_EQ(batch.ndtr, single.ndtr);
    EXPECT_EQ(batch.odr, single.odr);

    // And what the figures say, in the frame of the action.
    const Monitor::Frame& f = batch.frames[batch.actionFrame];
    const int column = Monitor::columnAt(kFirstRequest);
    const uint32_t sent = (kActionCount - kFirstRequest) / 13 + 1;
    if (c.pixelStart == 0) {
        EXPECT_EQ(batch.ndtr, kWidth - sent);
        EXPECT_EQ(batch.odr & 0xFF, sent - 1 < uint32_t(c.darkPixels) ? 0u : patternAt(int(sent) - 1, kActionLine / 2));
        EXPECT_EQ(f.timing.firstPixel, kFirstRequest + 13u * uint32_t(c.darkPixels));
        EXPECT_TRUE(f.timing.portZeroAtLineStarts);
    } else {
        EXPECT_FALSE(f.timing.portZeroAtLineStarts) << "the pixels run on past the next line's sync";
    }
    const int cut = Monitor::columnAt(kActionCount);
    switch (c.action) {
    case Action::None:
        break;
    case Action::BlackAndWhite:
        EXPECT_FALSE(f.bwAt(cut - 1, kActionLine));
        EXPECT_TRUE(f.bwAt(cut + 1, kActionLine));
        EXPECT_TRUE(f.bwAt(0, kActionLine + 1));
        EXPECT_TRUE(f.bwAt(Monitor::columnAt(kBwEndCount) - 1, kActionLine + 3));
        EXPECT_FALSE(f.bwAt(Monitor::columnAt(kBwEndCount) + 1, kActionLine + 3));
        EXPECT_FALSE(f.bwAt(0, kActionLine + 4));
        break;
    case Action::Disable:
        EXPECT_EQ(f.at(cut - 1, kActionLine), patternAt(cut - 1 - column, kActionLine / 2));
        // The port keeps the last pixel until the end-of-line interrupt blanks it.
        for (int x = cut + 2; x < column + int(kWidth); ++x) ASSERT_EQ(f.at(x, kActionLine), 0) << "column " << x;
        for (int x = 0; x < int(kWidth); ++x)
            ASSERT_EQ(f.at(column + x, kActionLine + 1), patternAt(x, (kActionLine + 1) / 2)) << "column " << x;
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PixelRuns,
    ::testing::Values(RunCase{"RunAtTheLineStart", 0, 0, Action::None},
                      RunCase{"RunStartingBlack", 37, 0, Action::None},
                      RunCase{"RunCrossingASwitchToBlackAndWhite", 0, 0, Action::BlackAndWhite},
                      RunCase{"RunCutShortByAStreamDisable", 0, 0, Action::Disable},
                      RunCase{"RunOnPastTheNextLinesSync", 0, 4500, Action::None}),
    [](const ::testing::TestParamInfo<RunCase>& info) { return std::string(info.param.name); });

// The same on a signal the test makes itself: the sync pins driven as a timer would, the
// pixel port written as runs or value by value, with byte patterns chosen for the edges of
// a run.
struct SignalCase {
    const char* name;
    std::vector<uint8_t> (*line)(int picture);  // the bytes of a picture line
    uint32_t zeroAt;          // line-timer count at which the port goes to 0 (beyond kLine: in the next line)
    uint32_t bwFrom, bwTo;    // counts of picture line 10 between which the switch is set (0: never)
    bool pe7PulledUpInput;    // PE6 and PE7 are inputs, PE7 with its pull-up
    // What the monitor measures.
    uint32_t firstPixel, lastPixelEnd;
    int activeLines;
    bool portZeroAtLineStarts;
};

constexpr int kPictureLines = 40;
constexpr uint32_t kSyncWidth = 641;

std::vector<uint8_t> lit(int picture) {
    std::vector<uint8_t> v(kWidth);
    for (int x = 0; x < int(kWidth); ++x) v[size_t(x)] = patternAt(x, picture);
    return v;
}
std::vector<uint8_t> blackLead(int picture) {
    std::vector<uint8_t> v = lit(picture);
    std::fill(v.begin(), v.begin() + 20, 0);
    return v;
}
// Runs of equal values and of zeros, ending on a lit value after a gap.
std::vector<uint8_t> gapsThenLit(int picture) {
    std::vector<uint8_t> v(kWidth);
    for (int x = 0; x < int(kWidth); ++x) v[size_t(x)] = (x / 8) % 3 == 2 ? 0 : uint8_t(1 + (x / 8 + picture) % 5);
    std::fill(v.end() - 30, v.end() - 1, 0);
    v.back() = 0x41;
    return v;
}

struct Signal {
    std::vector<Monitor::Frame> frames;
    uint64_t batches = 0;
};

Signal drive(const SignalCase& c, bool batches) {
    firmwareReset();
    sim::Board board;
    RunCounter counter;
    sim::Gpio& pe = board.gpio('E');
    pe.listen(counter);
    Signal out;
    recordFrames(board.monitor(), out.frames);
    GPIO_InitTypeDef pins = {0x00FF, GPIO_Mode_OUT, GPIO_Speed_25MHz, GPIO_OType_PP, GPIO_PuPd_NOPULL};
    if (c.pe7PulledUpInput) pins.GPIO_Pin = 0x003F;
    GPIO_Init(GPIOE, &pins);
    if (c.pe7PulledUpInput) {
        GPIO_InitTypeDef in = {GPIO_Pin_6, GPIO_Mode_IN, GPIO_Speed_25MHz, GPIO_OType_PP, GPIO_PuPd_NOPULL};
        GPIO_Init(GPIOE, &in);
        in = {GPIO_Pin_7, GPIO_Mode_IN, GPIO_Speed_25MHz, GPIO_OType_PP, GPIO_PuPd_UP};
        GPIO_Init(GPIOE, &in);
    }
    GPIO_InitTypeDef bw = {GPIO_Pin_1, GPIO_Mode_OUT, GPIO_Speed_100MHz, GPIO_OType_PP, GPIO_PuPd_NOPULL};
    GPIO_Init(GPIOB, &bw);
    GPIO_InitTypeDef sync = {GPIO_Pin_8, GPIO_Mode_AF, GPIO_Speed_100MHz, GPIO_OType_PP, GPIO_PuPd_NOPULL};
    GPIO_Init(GPIOA, &sync);
    sync.GPIO_Pin = GPIO_Pin_6;
    GPIO_Init(GPIOC, &sync);
    sim::Gpio& pa = board.gpio('A');
    sim::Gpio& pc = board.gpio('C');
    pa.setAlternateLevel(8, true);
    pc.setAlternateLevel(6, true);

    struct Step {
        sim::Cycles at;
        std::function<void()> act;
    };
    std::vector<Step> steps;
    std::vector<std::vector<uint8_t>> lines;
    for (int p = 0; p < kPictureLines; ++p) lines.push_back(c.line(p));
    const sim::Cycles t0 = 1000;
    for (int frame = 0; frame < 4; ++frame)
        for (int l = 0; l < 530; ++l) {
            const sim::Cycles t = t0 + (sim::Cycles(frame) * 530 + sim::Cycles(l)) * kLine;
            steps.push_back({t, [&pa] { pa.setAlternateLevel(8, false); }});
            steps.push_back({t + kSyncWidth, [&pa] { pa.setAlternateLevel(8, true); }});
            if (l == 0) steps.push_back({t, [&pc] { pc.setAlternateLevel(6, false); }});
            if (l == 2) steps.push_back({t, [&pc] { pc.setAlternateLevel(6, true); }});
            const int picture = l - Monitor::kFirstVisibleLine;
            if (picture < 0 || picture >= kPictureLines) continue;
            const sim::Cycles first = t + kFirstRequest;
            const std::vector<uint8_t>& bytes = lines[size_t(picture)];
            steps.push_back({first, [&pe, &bytes, first, batches] {
                                 if (batches)
                                     pe.busWriteOdrRun(first, 13, bytes.data(), uint32_t(bytes.size()), 1);
                                 else
                                     for (size_t i = 0; i < bytes.size(); ++i) pe.busWriteOdr(bytes[i], 1, first + 13 * i);
                             }});
            steps.push_back({t + c.zeroAt, [&pe, &board] { pe.busWriteOdr(0, 1, board.now()); }});
            if (picture == 10 && c.bwFrom) {
                steps.push_back({t + c.bwFrom, [] { GPIOB->BSRR = GPIO_BSRR_BS1; }});
                steps.push_back({t + c.bwTo, [] { GPIOB->BSRR = GPIO_BSRR_BR1; }});
            }
        }
    std::stable_sort(steps.begin(), steps.end(), [](const Step& a, const Step& b) { return a.at < b.at; });
    for (const Step& s : steps) {
        board.runUntil(s.at);
        s.act();
    }
    out.batches = counter.runs;
    return out;
}

class HandMadeSignal : public ::testing::TestWithParam<SignalCase> {};

TEST_P(HandMadeSignal, ABatchShowsAsTheSameChangesOneByOne) {
    const SignalCase& c = GetParam();
    const Signal single = drive(c, false);
    const Signal batch = drive(c, true);
    EXPECT_EQ(single.batches, 0u);
    EXPECT_GT(batch.batches, 0u);
    ASSERT_EQ(batch.frames.size(), 3u);
    ASSERT_EQ(single.frames.size(), 3u);
    for (size_t i = 0; i < batch.frames.size(); ++i) {
        EXPECT_TRUE(batch.frames[i].value == single.frames[i].value) << "pixels of frame " << i;
        EXPECT_TRUE(batch.frames[i].bw == single.frames[i].bw) << "switch of frame " << i;
        EXPECT_TRUE(sameTiming(batch.frames[i].timing, single.frames[i].timing)) << "frame " << i;
    }

    const Monitor::Frame& f = batch.frames.back();
    EXPECT_EQ(f.timing.firstPixel, c.firstPixel);
    EXPECT_EQ(f.timing.lastPixelEnd, c.lastPixelEnd);
    EXPECT_EQ(f.timing.activeLines, c.activeLines);
    EXPECT_EQ(f.timing.portZeroAtLineStarts, c.portZeroAtLineStarts);
    const int column = Monitor::columnAt(kFirstRequest);
    for (int p = 0; p < kPictureLines; ++p) {
        const std::vector<uint8_t> bytes = c.line(p);
        for (int x = 0; x < int(kWidth); ++x) {
            uint8_t want = c.pe7PulledUpInput ? uint8_t((bytes[size_t(x)] & 0x3F) | 0x80) : bytes[size_t(x)];
            ASSERT_EQ(f.at(column + x, p), want) << "line " << p << ", pixel " << x;
        }
    }
    if (c.bwFrom) {
        EXPECT_FALSE(f.bwAt(Monitor::columnAt(c.bwFrom) - 1, 10));
        EXPECT_TRUE(f.bwAt(Monitor::columnAt(c.bwFrom) + 1, 10));
        EXPECT_TRUE(f.bwAt(Monitor::columnAt(c.bwTo) - 1, 10));
        EXPECT_FALSE(f.bwAt(Monitor::columnAt(c.bwTo) + 1, 10));
    }
}

// The line's last value ends 13 clocks after it starts. In the gap pattern the last
// change from a lit value is into the gap 30 values before the end, and the line after
// the picture starts lit. With PE7 an input pulled up, the port never reads 0.
constexpr uint32_t kLastValue = kFirstRequest + 13 * (kWidth - 1);
constexpr uint32_t kZeroAt = kLastValue + 13;
constexpr uint32_t kBwFrom = kFirstRequest + 13 * 50 + 3, kBwTo = kFirstRequest + 13 * 200 + 9;

INSTANTIATE_TEST_SUITE_P(
    Cases, HandMadeSignal,
    ::testing::Values(
        SignalCase{"LitFromTheLineStartOn", lit, kZeroAt, 0, 0, false, kFirstRequest, kZeroAt, kPictureLines, true},
        SignalCase{"BlackLead", blackLead, kZeroAt, 0, 0, false, kFirstRequest + 13 * 20, kZeroAt, kPictureLines, true},
        SignalCase{"SwitchInTheMiddleOfTheRun", lit, kZeroAt, kBwFrom, kBwTo, false, kFirstRequest, kZeroAt,
                   kPictureLines, true},
        SignalCase{"LitPastTheNextSyncAfterAGap", gapsThenLit, kLine + 100, 0, 0, false, 0,
                   kFirstRequest + 13 * (kWidth - 30), kPictureLines + 1, false},
        SignalCase{"OnlyTheOutputsFollow", lit, kZeroAt, 0, 0, true, 0, kZeroAt, 530, false}),
    [](const ::testing::TestParamInfo<SignalCase>& info) { return std::string(info.param.name); });

}  // namespace
