// The show from reset as the chip image runs it, against the native run of the same time:
// the video timing, the pictures and the sound.
#include "chip_fixture.h"
#include "devices/speaker.h"
#include "firmware_reset.h"
#include "video_capture.h"

using namespace chiptest;

namespace {

constexpr Cycles kShow = 3 * sim::kCycleHz;
constexpr Cycles kTimingAt = sim::kCycleHz / 2;
// How far the vsync handler's delay from its request to its reset of TIM1's counter may
// vary from frame to frame on the chip: under two monitor pixels.
constexpr Cycles kResetJitter = 2 * sim::Monitor::kPixelCycles - 1;

struct ShowRun {
    std::vector<sim::Monitor::Frame> frames;
    std::string timingAtHalfSecond;
    std::vector<sim::Speaker::Frame> sound;
};

void record(sim::Board& board, ShowRun& run) {
    recordFrames(board.monitor(), run.frames);
    board.speaker().keepFrames();
    board.runUntil(kTimingAt);
    if (board.monitor().hasFrame()) run.timingAtHalfSecond = sim::describeTiming(board.monitor().lastFrame().timing);
    board.runUntil(kShow);
    run.sound = board.speaker().frames();
}

class ChipShow : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        native_ = new ShowRun;
        chip_ = new ShowRun;
        firmwareReset();
        {
            sim::Board board;
            sim::startFirmwareFromReset(board);
            record(board, *native_);
        }
        std::string error;
        std::optional<sim::ElfImage> image = sim::ElfImage::load(DEMO_TARGET_ELF, error);
        if (!image) {
            error_ = new std::string("cannot read the chip image " DEMO_TARGET_ELF ": " + error);
            return;
        }
        ChipBoard chip(*image);
        record(chip.board, *chip_);
    }
    static void TearDownTestSuite() {
        delete native_;
        delete chip_;
        delete error_;
        native_ = chip_ = nullptr;
        error_ = nullptr;
    }
    void SetUp() override { ASSERT_EQ(error_, nullptr) << *error_; }

    static ShowRun* native_;
    static ShowRun* chip_;
    static std::string* error_;
};

ShowRun* ChipShow::native_ = nullptr;
ShowRun* ChipShow::chip_ = nullptr;
std::string* ChipShow::error_ = nullptr;

}  // namespace

// The signal's timing field by field in every frame. The one difference: the vsync
// handler resets TIM1's counter, so the line it lands in lasts a period plus the change of
// the handler's delay since the frame before. Natively that delay is fixed (the entry
// latency, the handler's code takes no time); on the chip it varies with the code running
// at the request (the emulator takes an interrupt at the next block boundary) and the
// flash wait states, so a frame's shortest and longest lines may be a few clocks off.
TEST_F(ChipShow, VideoTimingEqualsTheNativeRun) {
    ASSERT_FALSE(native_->timingAtHalfSecond.empty()) << "no native frame by 0.5 s";
    ASSERT_FALSE(chip_->timingAtHalfSecond.empty()) << "no chip frame by 0.5 s";
    const std::vector<sim::Monitor::Frame>& n = native_->frames;
    const std::vector<sim::Monitor::Frame>& c = chip_->frames;
    int jittered = 0;
    for (size_t i = 1; i < std::min(c.size(), n.size()); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        const sim::Monitor::Timing &a = c[i].timing, &b = n[i].timing;
        TimingSlack slack;
        slack.linePeriod = kResetJitter;
        slack.anyFramePeriod = i == 1;
        EXPECT_TRUE(sameTiming(a, b, slack));
        jittered += a.linePeriodMin != b.linePeriodMin || a.linePeriodMax != b.linePeriodMax;
    }
    EXPECT_GT(jittered, 0) << "the handler's delay never varied: the explanation above no longer holds";
}

// Equal frame for frame but for two explained differences: frame 0 shows the frame buffer
// before the first drawing (uninitialised RAM on the chip), and picture row 0 may be one
// monitor column off (the vsync handler's write of TIM1's counter lands a few cycles later
// in the frame's first line on the chip; the monitor locks its phase on that line's first
// port change).
TEST_F(ChipShow, PicturesEqualTheNativeRunButForTheExplainedDifferences) {
    const std::vector<sim::Monitor::Frame>& n = native_->frames;
    const std::vector<sim::Monitor::Frame>& c = chip_->frames;
    ASSERT_GT(c.size(), 100u);
    // The chip's start-up takes a little longer: at most one frame fewer in the same time.
    EXPECT_LE(c.size(), n.size());
    EXPECT_GE(c.size() + 1, n.size());
    int shifted = 0;
    for (size_t i = 1; i < std::min(c.size(), n.size()); ++i) {
        ASSERT_EQ(c[i].index, i);
        ASSERT_EQ(n[i].index, i);
        const int row = firstDifferentRow(c[i], n[i]);
        if (row >= 0) {
            savePicture(c[i], "show_frame_chip");
            savePicture(n[i], "show_frame_native");
        }
        ASSERT_EQ(row, -1) << "frame " << i;
        const int shift = rowShift(c[i], n[i], 0);
        ASSERT_NE(shift, 2) << "frame " << i << ": picture row 0 differs by more than a column";
        shifted += shift != 0;
    }
    RecordProperty("framesWithRow0Shifted", shifted);
}

// The first lap of the audio ring plays the ring's memory as it was: the firmware does not
// clear it, so the chip plays the power-up fill (its 16-bit halves) where the native run
// plays zeros. From the second lap on, the sound is the same value for value.
TEST_F(ChipShow, SoundEqualsTheNativeRunAfterTheRingsFirstLap) {
    constexpr size_t kRingFrames = 2048;  // 4096 16-bit values
    const std::vector<sim::Speaker::Frame>& n = native_->sound;
    const std::vector<sim::Speaker::Frame>& c = chip_->sound;
    ASSERT_GT(c.size(), kRingFrames * 10);
    EXPECT_LE(c.size(), n.size()) << "the chip's start-up takes longer";
    EXPECT_GE(c.size() + kRingFrames, n.size());
    const int16_t fillLow = int16_t(sim::EmulatorCpu::kRamFill & 0xFFFF), fillHigh = int16_t(sim::EmulatorCpu::kRamFill >> 16);
    for (size_t i = 0; i < kRingFrames; ++i) {
        ASSERT_EQ(n[i].left, 0) << i;
        ASSERT_EQ(n[i].right, 0) << i;
        ASSERT_EQ(c[i].left, fillLow) << i;
        ASSERT_EQ(c[i].right, fillHigh) << i;
    }
    size_t nonZero = 0;
    for (size_t i = kRingFrames; i < c.size(); ++i) {
        ASSERT_EQ(c[i].left, n[i].left) << "frame " << i;
        ASSERT_EQ(c[i].right, n[i].right) << "frame " << i;
        nonZero += c[i].left != 0;
    }
    EXPECT_GT(nonZero, c.size() / 4) << "the music plays";
}
