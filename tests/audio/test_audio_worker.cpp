// The ring fill: where the worker renders for each read position of the stream, in which
// order, and the audio start.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "board/board.h"
#include "core/spi.h"
#include "devices/codec.h"
#include "render_reference.h"
#include "soundengine/audio_worker.h"
#include "stm32f4xx.h"
#include "system/system_stm32f4xx.h"

namespace {

// A value the mixer never gives (it clips at -32767): marks what was not rendered.
constexpr int16_t kUntouched = -32768;

struct Span {
    uint32_t offset, length;
};

// The stream's remaining count as the worker reads it, for read position `pos`.
void setReadPosition(uint32_t pos) { DMA1_Stream7->NDTR = (4096u - pos) & 0xFFFFu; }

class WorkerFixture {
public:
    WorkerFixture() {
        musicInit();
        // Two seconds into the song, where every block differs from the next.
        std::vector<int16_t> warmUp(2 * 2 * 34555);
        audioRender(warmUp.data(), uint32_t(warmUp.size()));
        reference_.save();
        std::vector<int16_t> first = reference_.render(1024);
        size_t changes = 0;
        for (size_t i = 2; i < first.size(); i += 2) changes += first[i] != first[i - 2];
        EXPECT_GT(changes, 64u) << "the reference must be music, not silence";
        EXPECT_FALSE(std::equal(first.begin(), first.begin() + 512, first.begin() + 512));
        for (auto& v : buffer) v = kUntouched;
    }
    // The spans, in this order, hold the player's next values, and nothing else of the
    // ring was written.
    void expectRendered(const std::vector<Span>& spans) {
        size_t total = 0;
        for (const Span& s : spans) total += s.length;
        std::vector<int16_t> want = reference_.render(total);
        std::vector<bool> written(4096, false);
        size_t k = 0;
        for (const Span& s : spans)
            for (uint32_t i = 0; i < s.length; ++i, ++k) {
                written[s.offset + i] = true;
                ASSERT_EQ(buffer[s.offset + i], want[k]) << "ring index " << s.offset + i;
            }
        for (size_t i = 0; i < 4096; ++i) {
            if (!written[i]) {
                ASSERT_EQ(buffer[i], kUntouched) << "ring index " << i << " was written";
            }
        }
        // The player went on by exactly the frames rendered.
        std::vector<int16_t> next = reference_.render(total + 64);
        std::vector<int16_t> more(64);
        t_modplayerInstance keep = modplayerInstance;
        audioRender(more.data(), 64);
        modplayerInstance = keep;
        EXPECT_TRUE(std::equal(more.begin(), more.end(), next.begin() + long(total)));
    }

private:
    RenderReference reference_;
};

}  // namespace

struct WorkerCase {
    const char* name;
    uint16_t last;
    uint32_t pos;  // 4096 - remaining count (as the stream reports it)
    std::vector<Span> spans;
    uint16_t lastAfter;
};
void PrintTo(const WorkerCase& c, std::ostream* os) { *os << c.name; }

class AudioWorkerCase : public ::testing::TestWithParam<WorkerCase> {};

TEST_P(AudioWorkerCase, RendersWhereTheStreamHasPlayed) {
    sim::Board board;
    WorkerFixture f;
    const WorkerCase& c = GetParam();
    lastBufferPos = c.last;
    setReadPosition(c.pos);
    audioWorker();
    EXPECT_EQ(lastBufferPos, c.lastAfter);
    f.expectRendered(c.spans);
}

INSTANTIATE_TEST_SUITE_P(
    Positions, AudioWorkerCase,
    ::testing::Values(
        WorkerCase{"WrappedBelowOneBlock", 3584, 100, {{3584, 512}}, 0},
        WorkerCase{"WrappedPastOneBlock", 3584, 700, {{3584, 512}, {0, 512}}, 512},
        WorkerCase{"OneBlockAhead", 512, 1600, {{512, 512}}, 1024},
        WorkerCase{"ExactlyOneBlockAhead", 512, 1024, {{512, 512}}, 1024},
        WorkerCase{"LessThanOneBlockAhead", 512, 1023, {}, 512},
        WorkerCase{"EqualPositionsAtTheStart", 0, 0, {{0, 4096}}, 0},
        WorkerCase{"EqualPositionsInTheRing", 1024, 1024, {{1024, 3072}, {0, 512}}, 512},
        WorkerCase{"WrappedToTheFirstBlock", 2048, 300, {{2048, 2048}}, 0},
        WorkerCase{"WrappedExactlyOneBlock", 2048, 512, {{2048, 2048}, {0, 512}}, 512},
        // A stream that was never set up may report 0 or more than the ring: the worker
        // stays within the ring.
        WorkerCase{"CountZero", 3584, 4096, {{3584, 512}}, 0},
        WorkerCase{"CountAboveTheRing", 1536, 4096u - 0xFFFEu, {{1536, 512}}, 2048}),
    [](const ::testing::TestParamInfo<WorkerCase>& info) { return std::string(info.param.name); });

TEST(AudioWorker, RendersOneBlockPerCallUntilItCatchesUp) {
    sim::Board board;
    WorkerFixture f;
    lastBufferPos = 512;
    setReadPosition(1600);
    audioWorker();
    EXPECT_EQ(lastBufferPos, 1024);
    audioWorker();
    EXPECT_EQ(lastBufferPos, 1536);
    audioWorker();
    EXPECT_EQ(lastBufferPos, 1536);
    f.expectRendered({{512, 512}, {1024, 512}});
}

TEST(AudioWorker, AFullLapOfCallsRendersTheRingOnceInOrder) {
    sim::Board board;
    WorkerFixture f;
    lastBufferPos = 0;
    // The read position walks one lap in steps of 64 values, then wraps to 64.
    for (uint32_t pos = 64; pos < 4096; pos += 64) {
        setReadPosition(pos);
        audioWorker();
    }
    EXPECT_EQ(lastBufferPos, 3584);
    setReadPosition(64);
    audioWorker();
    EXPECT_EQ(lastBufferPos, 0);
    f.expectRendered({{0, 512}, {512, 512}, {1024, 512}, {1536, 512}, {2048, 512}, {2560, 512}, {3072, 512}, {3584, 512}});
}

TEST(AudioInit, StartsFromTheRingStartAfterTheCodecSetUp) {
    sim::Board board;
    SystemInit();
    WorkerFixture f;
    lastBufferPos = 1536;
    audioInit();
    EXPECT_EQ(lastBufferPos, 0);
    ASSERT_NE(board.codec(), nullptr);
    EXPECT_EQ(board.codec()->writes().size(), 13u);
    EXPECT_EQ(board.codec()->reg(0x20), 0xF1);  // volume 85
    EXPECT_TRUE(board.spi3().running());
    EXPECT_EQ(DMA1_Stream7->M0AR, uint32_t(uintptr_t(buffer)));
    // The first half-word is fetched as I2S starts: the first worker call finds the
    // stream one value in, renders nothing, and the first lap plays the ring as it was.
    EXPECT_EQ(DMA1_Stream7->NDTR, 4095u);
    EXPECT_TRUE(DMA1_Stream7->CR & DMA_SxCR_EN);
    audioWorker();
    f.expectRendered({});
}
