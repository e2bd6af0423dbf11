// The audio stream on the board model: DMA1 Stream 7 playing the ring through I2S3 to
// the speaker, its remaining count, stop and restart, and the ring fill keeping ahead.
#include <gtest/gtest.h>

#include <vector>

#include "board/board.h"
#include "core/dma.h"
#include "core/spi.h"
#include "devices/speaker.h"
#include "render_reference.h"
#include <string>
#include "soundengine/audio_worker.h"
#include "stm32f4xx.h"
#include "system/system_stm32f4xx.h"

namespace {

constexpr double kFrameRate = 115e6 / (256.0 * 13.0);
constexpr sim::Cycles kSlotCycles = 2431;  // one half-word: 168 MHz / (2 x 34,555.29) = 2430.9

void fillRingWithIndices() {
    for (int i = 0; i < 4096; ++i) buffer[i] = int16_t(i);
}

// The half-words the speaker heard, in the order they were sent.
std::vector<int16_t> heard(const sim::Speaker& s, size_t fromFrame = 0) {
    std::vector<int16_t> out;
    for (size_t i = fromFrame; i < s.frames().size(); ++i) {
        out.push_back(s.frames()[i].left);
        out.push_back(s.frames()[i].right);
    }
    return out;
}

size_t firstFrameAfter(const sim::Speaker& s, sim::Cycles t) {
    size_t i = 0;
    while (i < s.times().size() && s.times()[i] < t) ++i;
    return i;
}

struct AudioBoard {
    sim::Board board;
    sim::DmaStream& stream = board.dma(1).stream(7);
    explicit AudioBoard(sim::BoardOptions o = {}) : board(o) {
        board.speaker().keepFrames();
        SystemInit();
    }
};

}  // namespace

TEST(AudioStream, TheSpeakerHearsTheRingLapAfterLap) {
    AudioBoard a;
    ASSERT_EQ(EVAL_AUDIO_Init(3, 85), 0u);
    fillRingWithIndices();
    Audio_MAL_Play();
    a.board.runFor(sim::kCycleHz / 8);  // two laps and a bit
    auto h = heard(a.board.speaker());
    ASSERT_GT(h.size(), 2u * 4096u + 100u);
    for (size_t k = 0; k < h.size(); ++k) ASSERT_EQ(h[k], int16_t(k % 4096)) << "half-word " << k;
    EXPECT_NEAR(a.board.speaker().measuredFrameRate(), kFrameRate, 0.05);
    EXPECT_EQ(a.stream.flags() & sim::DmaStream::kTeif, 0u);
}

TEST(AudioStream, RemainingCountRunsFrom4096DownTo1AndReloadsEachLap) {
    AudioBoard a;
    ASSERT_EQ(EVAL_AUDIO_Init(3, 85), 0u);
    Audio_MAL_Play();
    EXPECT_EQ(DMA1_Stream7->NDTR, 4095u);  // the first half-word went as I2S started
    uint32_t previous = 4095, laps = 0;
    for (int step = 0; step < 5 * 4096; ++step) {  // two and a half laps
        a.board.runFor(kSlotCycles / 2);
        uint32_t n = a.stream.remaining();
        ASSERT_GE(n, 1u);
        ASSERT_LE(n, 4096u);
        if (n > previous) {
            ASSERT_EQ(previous, 1u) << "a lap ends only after the last value";
            ASSERT_EQ(n, 4096u);
            ++laps;
        } else {
            ASSERT_GE(n + 1, previous) << "at most one value per half slot";
        }
        previous = n;
    }
    EXPECT_GE(laps, 2u);
}

TEST(AudioStream, StopAndPlayStartAtValueZeroOfTheRing) {
    AudioBoard a;
    ASSERT_EQ(EVAL_AUDIO_Init(3, 85), 0u);
    fillRingWithIndices();
    Audio_MAL_Play();
    a.board.runFor(sim::kCycleHz / 50);  // 20 ms: about 1380 values into the first lap
    Audio_MAL_Stop();
    EXPECT_FALSE(a.stream.enabled());
    const uint32_t stoppedAt = a.stream.remaining();
    EXPECT_LT(stoppedAt, 4096u - 1000u);

    // While stopped, I2S goes on sending the last value.
    const sim::Cycles stopTime = a.board.now();
    a.board.runFor(sim::kCycleHz / 100);
    EXPECT_TRUE(a.board.spi3().running());
    auto during = heard(a.board.speaker(), firstFrameAfter(a.board.speaker(), stopTime + kSlotCycles * 4));
    ASSERT_GT(during.size(), 100u);
    for (int16_t v : during) ASSERT_EQ(v, during.front());
    EXPECT_EQ(a.stream.remaining(), stoppedAt);

    const sim::Cycles playTime = a.board.now();
    a.board.recordWrites(true);
    Audio_MAL_Play();
    a.board.recordWrites(false);
    for (const auto& w : a.board.writes()) EXPECT_NE(w.address, SPI3_BASE + 0x1Cu) << "I2S is not switched on again";
    EXPECT_EQ(DMA1_Stream7->NDTR, 4096u);
    EXPECT_TRUE(a.stream.enabled());
    EXPECT_EQ(a.stream.memoryAddress(), uint32_t(uintptr_t(buffer)));
    a.board.runFor(sim::kCycleHz / 100);

    // After the old value, the ring from its first value on.
    auto after = heard(a.board.speaker(), firstFrameAfter(a.board.speaker(), playTime));
    size_t k = 0;
    while (k < after.size() && after[k] == during.front()) ++k;
    ASSERT_LT(k, 4u) << "the restart takes at most a slot or two";
    ASSERT_GT(after.size() - k, 600u);
    for (size_t j = 0; k + j < after.size(); ++j) ASSERT_EQ(after[k + j], int16_t(j)) << "value " << j;
    // The frame clock ran on without a break through stop and restart.
    const auto& times = a.board.speaker().times();
    for (size_t i = 1; i < times.size(); ++i) ASSERT_LE(times[i] - times[i - 1], 4862u) << "frame " << i;
}

TEST(AudioStream, FailedSetUpLeavesTheStreamUnsetAndNoRingReachesTheSpeaker) {
    sim::BoardOptions options;
    options.codecBadRegister = 0x06;
    AudioBoard a(options);
    musicInit();
    RenderReference reference;
    reference.save();
    fillRingWithIndices();
    lastBufferPos = 512;
    audioInit();  // ignores the failure and plays all the same
    EXPECT_EQ(lastBufferPos, 0);
    EXPECT_EQ(a.stream.peripheralAddress(), 0u);
    EXPECT_FALSE(a.stream.enabled());  // a stream pointing nowhere stops with an error
    EXPECT_TRUE(a.stream.flags() & sim::DmaStream::kTeif);
    a.board.runFor(sim::kCycleHz / 50);
    EXPECT_TRUE(a.board.spi3().running());
    auto h = heard(a.board.speaker());
    ASSERT_GT(h.size(), 1000u);
    for (int16_t v : h) ASSERT_EQ(v, 0) << "no value of the ring is sent";

    // The stream stands at the start of the ring: every worker call renders the whole
    // ring, within its bounds, and the player goes on by 2048 frames each time.
    EXPECT_EQ(a.stream.remaining(), 4096u);
    for (int call = 0; call < 3; ++call) {
        audioWorker();
        ASSERT_EQ(lastBufferPos, 0);
    }
    std::vector<int16_t> want = reference.render(3 * 4096);
    for (size_t i = 0; i < 4096; ++i) ASSERT_EQ(buffer[i], want[2 * 4096 + i]) << "ring index " << i;
}

// The embedded module through the ring fill, the stream and I2S: from the second lap on
// the speaker hears the player's output value for value.
TEST(AudioStream, TheEmbeddedModulePlaysThroughTheStreamToTheSpeaker) {
    AudioBoard a;
    RenderReference reference;
    fillRingWithIndices();  // the ring holds whatever it held before the reset
    bool started = false;
    a.board.startFirmware([&] {
        musicInit();
        reference.save();
        audioInit();
        started = true;
        for (;;) {
            audioWorker();
            PLATFORM_IDLE();
        }
    });
    const double seconds = 20.0;
    a.board.runFor(sim::Cycles(seconds * double(sim::kCycleHz)));
    ASSERT_TRUE(started);

    const sim::Speaker& speaker = a.board.speaker();
    ASSERT_TRUE(speaker.writeWav(std::string(DEMO_ARTIFACTS) + "/audio_embedded_module_20s.wav"));
    EXPECT_NEAR(speaker.measuredFrameRate(), kFrameRate, 0.05);
    // Sound from the end of the codec set-up (about 8.5 ms of bus traffic) to the end.
    ASSERT_FALSE(speaker.times().empty());
    const double heardSeconds = double(a.board.now() - speaker.times().front()) / double(sim::kCycleHz);
    EXPECT_GT(heardSeconds, seconds - 0.02);
    EXPECT_NEAR(double(speaker.frames().size()), heardSeconds * kFrameRate, 2.0);

    auto h = heard(speaker);
    for (size_t k = 0; k < 4096; ++k) ASSERT_EQ(h[k], int16_t(k)) << "the first lap plays the ring as it was";
    std::vector<int16_t> want = reference.render(h.size() - 4096);
    size_t differing = 0;
    for (size_t k = 4096; k < h.size(); ++k) differing += h[k] != want[k - 4096];
    EXPECT_EQ(differing, 0u);
    size_t loud = 0;
    for (int16_t v : want) loud += (v > 2000 || v < -2000);
    EXPECT_GT(loud, want.size() / 20) << "the module is heard, not silence";
}
