// The test mode on the user button as the chip image runs it: the picture against the native
// run after the same presses, and presses at random times while the show draws.
#include <random>

#include "chip_fixture.h"
#include "core/dma.h"
#include "devices/button.h"
#include "firmware_reset.h"

using namespace chiptest;

namespace {

constexpr Cycles kFirstPress = 1000 * kMs, kSecondPress = 1400 * kMs, kRunEnd = 1650 * kMs;
// Frames from this long after a press on show the mode the press chose.
constexpr Cycles kSettle = 4 * sim::kFrameCycles;
constexpr uint32_t kExti0Vector = 16 + 6;

sim::DmaStream& audioStream(sim::Board& b) { return b.dma(1).stream(7); }

// The frames of a run from reset with the two presses.
struct PressRun {
    std::vector<sim::Monitor::Frame> frames;
    bool audioBefore = false, audioInTestMode = true, audioAfter = false;
};

void recordPresses(sim::Board& board, PressRun& run) {
    recordFrames(board.monitor(), run.frames);
    board.button().press(kFirstPress);
    board.button().press(kSecondPress);
    board.runUntil(kFirstPress - 10 * kMs);
    run.audioBefore = audioStream(board).enabled();
    board.runUntil(kFirstPress + kSettle);
    run.audioInTestMode = audioStream(board).enabled();
    board.runUntil(kSecondPress + kSettle);
    run.audioAfter = audioStream(board).enabled();
    board.runUntil(kRunEnd);
}

// The frames that start at least kSettle after `from` and end before `to`.
bool settledIn(const sim::Monitor::Frame& f, Cycles from, Cycles to) {
    return f.start >= from + kSettle && f.start + sim::kFrameCycles <= to;
}

// The timecode's digits (characters 9 to 15 of the line, drawn from buffer column 1) change
// from frame to frame; a region of the monitor's picture left out of a comparison.
struct Region {
    int x0, x1, y0, y1;
    bool contains(int x, int y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
};
Region timecodeDigits(int column, int resy) {
    return {column + 1 + 9 * 8, column + 1 + 16 * 8, 2 * (resy - 16), 2 * resy};
}

// The same picture (value and black-and-white switch) outside `skip`; row 0 may be one column off.
::testing::AssertionResult samePictureBut(const sim::Monitor::Frame& chip, const sim::Monitor::Frame& want,
                                          const Region& skip) {
    for (int y = 1; y < sim::Monitor::kHeight; ++y)
        for (int x = 0; x < sim::Monitor::kWidth; ++x)
            if (!skip.contains(x, y) && (chip.at(x, y) != want.at(x, y) || chip.bwAt(x, y) != want.bwAt(x, y)))
                return ::testing::AssertionFailure() << "pixel " << x << " of row " << y << " differs: " << int(chip.at(x, y))
                                                     << " for " << int(want.at(x, y));
    if (rowShift(chip, want, 0) == 2) return ::testing::AssertionFailure() << "picture row 0 differs";
    return ::testing::AssertionSuccess();
}

// The test picture as the chip shows it, against the native run's, but for what the chip's
// drawing time explains. The test mode draws into the buffer being shown, every frame, and
// on the chip that takes longer than the vertical blank:
// - the scan overtakes the drawing at the circle's top: in the stripes drawn before the
//   circle (buffer rows 19 to 23) a circle pixel may still show the stripes' black;
// - the timecode is drawn after the next frame's count: it shows the native one of the
//   frame after (`nativeNext`; left out without it);
// - the blanking interrupt clears the port after its handler's first instructions, and later
//   still while the core draws (the emulator takes it at the end of a block of code): the
//   window columns after the picture, up to the frame's latest pixel end, may still show the
//   line's last pixel.
struct TestPictureDifferences {
    int torn = 0, held = 0;
};
::testing::AssertionResult sameTestPicture(const sim::Monitor::Frame& chip, const sim::Monitor::Frame& native,
                                           const sim::Monitor::Frame* nativeNext, TestPictureDifferences& seen) {
    const int c0 = sim::Monitor::columnAt(974), last = c0 + 319;
    const Region digits = timecodeDigits(c0, 240);
    for (int y = 1; y < sim::Monitor::kHeight; ++y)
        for (int x = 0; x < sim::Monitor::kWidth; ++x) {
            const sim::Monitor::Frame& want = digits.contains(x, y) && nativeNext ? *nativeNext : native;
            if (digits.contains(x, y) && !nativeNext) continue;
            const uint8_t got = chip.at(x, y), expected = want.at(x, y);
            if (chip.bwAt(x, y) != want.bwAt(x, y))
                return ::testing::AssertionFailure() << "the black-and-white switch at " << x << ", " << y;
            if (got == expected) continue;
            if (heldLastPixel(chip, native, x, y, last)) {
                ++seen.held;
                continue;
            }
            if (y >= 2 * 19 && y < 2 * 24 && expected == 255 && got == 0) {
                ++seen.torn;
                continue;
            }
            return ::testing::AssertionFailure() << "pixel " << x << " of row " << y << ": " << int(got) << " for "
                                                 << int(expected);
        }
    // Row 0 may also be one column off (up to its last pixel, which may be held).
    if (rowZeroWithinAColumn(chip, native, last)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "picture row 0 differs";
}

class ChipTestMode : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        native_ = new PressRun;
        firmwareReset();
        sim::Board board;
        sim::startFirmwareFromReset(board);
        recordPresses(board, *native_);
    }
    static void TearDownTestSuite() {
        delete native_;
        native_ = nullptr;
    }
    // A settled native frame of each mode: the show's intro card and the test picture.
    static const sim::Monitor::Frame& nativeFrameIn(Cycles from, Cycles to) {
        for (const sim::Monitor::Frame& f : native_->frames)
            if (settledIn(f, from, to)) return f;
        ADD_FAILURE() << "no native frame settled in the interval";
        return native_->frames.back();
    }
    static PressRun* native_;
};

PressRun* ChipTestMode::native_ = nullptr;

}  // namespace

// From the press on, the test picture frame for frame as in the native run (but for what
// sameTestPicture explains), the sound stopped and picture lines 202 to 233 black-and-white;
// after the second press the show's picture frame for frame again, and the sound.
TEST_F(ChipTestMode, PressesShowTheNativeTestPictureAndReturnToTheShow) {
    const std::optional<sim::ElfImage> image = loadImage(DEMO_TARGET_ELF);
    ASSERT_TRUE(image);
    PressRun chip;
    {
        ChipBoard c(*image);
        recordPresses(c.board, chip);
        EXPECT_TRUE(c.board.firmwareRunning()) << c.cpu->stopReason();
    }
    EXPECT_TRUE(native_->audioBefore && !native_->audioInTestMode && native_->audioAfter);
    EXPECT_TRUE(chip.audioBefore);
    EXPECT_FALSE(chip.audioInTestMode) << "the sound stops in the test mode";
    EXPECT_TRUE(chip.audioAfter) << "and plays again after it";

    const std::vector<sim::Monitor::Frame>& n = native_->frames;
    const std::vector<sim::Monitor::Frame>& c = chip.frames;
    int inTestMode = 0, inShow = 0;
    TestPictureDifferences differences;
    for (size_t i = 1; i < std::min(c.size(), n.size()); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        const bool test = settledIn(c[i], kFirstPress, kSecondPress);
        const bool show = settledIn(c[i], kSecondPress, kRunEnd);
        if (!test && !show) continue;
        ASSERT_TRUE(settledIn(n[i], test ? kFirstPress : kSecondPress, test ? kSecondPress : kRunEnd))
            << "the chip's frame " << i << " lies in another interval than the native one";
        const sim::Monitor::Frame* next =
            i + 1 < n.size() && settledIn(n[i + 1], kFirstPress, kSecondPress) ? &n[i + 1] : nullptr;
        const ::testing::AssertionResult same = test ? sameTestPicture(c[i], n[i], next, differences)
                                                     : samePicture(c[i], n[i]);
        if (!same) {
            savePicture(c[i], "test_mode_chip");
            savePicture(n[i], "test_mode_native");
        }
        ASSERT_TRUE(same);
        const sim::Monitor::Timing& t = c[i].timing;
        EXPECT_TRUE(sameFirstPixel(c[i], n[i]));
        EXPECT_EQ(t.firstPixel > 1000, !test) << "the 280-pixel modes start later in the line";
        EXPECT_EQ(t.activeLines, n[i].timing.activeLines);
        EXPECT_GE(t.lastPixelEnd, n[i].timing.lastPixelEnd);
        EXPECT_LT(t.lastPixelEnd, n[i].timing.lastPixelEnd + 6 * sim::Monitor::kPixelCycles)
            << "the blanking interrupt comes within a few pixels";
        EXPECT_EQ(t.lines, 530);
        if (test) {
            for (int line = 0; line < sim::Monitor::kHeight; ++line)
                ASSERT_EQ(c[i].bwAt(100, line), line >= 202 && line <= 233) << "picture line " << line;
        }
        (test ? inTestMode : inShow)++;
    }
    EXPECT_GE(inTestMode, 15);
    EXPECT_GE(inShow, 10);
    RecordProperty("tornPixels", differences.torn);
    RecordProperty("heldPixels", differences.held);
}

// Presses at random times over 2.6 seconds of the intro card, a few with a bouncing
// contact, so that some land while the frame loop draws. After each toggle has settled the
// monitor shows the mode that the rising edges so far select (odd: the test picture), as the
// native run shows it; and at the end no RAM word outside the linker's sections was written.
TEST_F(ChipTestMode, AStormOfPressesInsideDrawingShowsTheSelectedModeAndWritesNoOtherRam) {
    const std::optional<sim::ElfImage> image = loadImage(DEMO_TARGET_ELF);
    ASSERT_TRUE(image);
    const sim::Monitor::Frame& card = nativeFrameIn(0, kFirstPress);
    const sim::Monitor::Frame& test = nativeFrameIn(kFirstPress, kSecondPress);
    const Region cardDigits = timecodeDigits(sim::Monitor::columnAt(1213), 200);
    // The references themselves: the card in colour, the test picture with its grey band.
    for (int line = 0; line < sim::Monitor::kHeight; ++line) {
        ASSERT_FALSE(card.bwAt(100, line)) << line;
        ASSERT_EQ(test.bwAt(100, line), line >= 202 && line <= 233) << line;
    }

    // Drawing code of the intro card and the test picture: where an interrupt finds the core
    // when it lands in the middle of a frame's drawing.
    struct Range {
        uint32_t begin, end;
    };
    std::vector<Range> drawing;
    for (const char* name :
         {"_Z14sceneIntroDrawt", "_Z15drawTestGraphicPh", "_Z21drawVerticalsNumLinesPht",
          "_Z25drawVerticalsNumLinesRowsPhtt", "_ZN12_GLOBAL__N_112stripeStoresEPhm", "_Z13drawColorbarsPhtttt",
          "_Z21drawColorbarsInvertedPhtttt", "_Z13drawGradientsPhtttt", "_Z12drawGradientPhtttth",
          "_Z16drawAllColors4x1Phtth", "_Z10drawCirclePhttt", "_Z11plot4pointsPhiiii", "_Z11plot8pointsPhiiii",
          "memset", "memcpy", "_Z25performanceMeteringRendert"}) {
        const sim::ElfImage::Symbol* s = image->symbol(name);
        ASSERT_NE(s, nullptr) << name;
        drawing.push_back({s->address(), s->address() + s->size});
    }

    ChipBoard chip(*image);
    std::mt19937 random(20151016);
    constexpr Cycles kStormFrom = 400 * kMs, kStormEnd = 3000 * kMs;
    struct Press {
        Cycles at;
        int edges;
    };
    std::vector<Press> presses;
    for (Cycles t = kStormFrom;;) {
        t += 150 * kMs + random() % (250 * kMs);
        if (t >= kStormEnd) break;
        const int bounces = random() % 4 == 0 ? int(1 + random() % 2) : 0;
        chip.board.button().press(t, sim::UserButton::kDefaultHold, bounces);
        presses.push_back({t, 1 + bounces});
    }
    ASSERT_GE(presses.size(), 8u);

    int landedInDrawing = 0;
    chip.cpu->onException([&](const sim::EmulatorCpu::ExceptionEvent& e) {
        if (e.vector != int(kExti0Vector) || !e.entry) return;
        const uint32_t stackedPc = chip.read<uint32_t>(chip.cpu->coreRegister(13) + 24);
        for (const Range& r : drawing) landedInDrawing += stackedPc >= r.begin && stackedPc < r.end;
    });
    struct Checked {
        int test = 0, show = 0;
    } checked;
    std::vector<int> framesAfterPress(presses.size());
    TestPictureDifferences differences;
    chip.board.monitor().onFrame([&](const sim::Monitor::Frame& f) {
        if (HasFatalFailure()) return;
        for (size_t p = 0; p < presses.size(); ++p) {
            const Cycles next = p + 1 < presses.size() ? presses[p + 1].at : kStormEnd;
            if (!settledIn(f, presses[p].at, next)) continue;
            int edges = 0;
            for (size_t q = 0; q <= p; ++q) edges += presses[q].edges;
            const bool inTest = edges % 2 == 1;
            SCOPED_TRACE("frame " + std::to_string(f.index) + " after press " + std::to_string(p));
            const ::testing::AssertionResult same =
                inTest ? sameTestPicture(f, test, nullptr, differences) : samePictureBut(f, card, cardDigits);
            if (!same) savePicture(f, "storm_frame");
            ASSERT_TRUE(same);
            ASSERT_TRUE(sameFirstPixel(f, inTest ? test : card));
            ++framesAfterPress[p];
            ++(inTest ? checked.test : checked.show);
        }
    });
    chip.board.runUntil(kStormEnd);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(chip.board.firmwareRunning()) << chip.cpu->stopReason();
    int edges = 0;
    for (const Press& p : presses) edges += p.edges;
    EXPECT_EQ(chip.board.button().risingEdges(), uint64_t(edges));
    for (size_t p = 0; p < presses.size(); ++p) EXPECT_GT(framesAfterPress[p], 0) << "press " << p;
    EXPECT_GT(checked.test, 0);
    EXPECT_GT(checked.show, 0);
    EXPECT_GT(landedInDrawing, 0) << "no press came while a frame was drawn";
    RecordProperty("pressesInDrawing", landedInDrawing);

    EXPECT_TRUE(ramOutsideSectionsUnwritten(*image, *chip.cpu));
}
