// The DMA controllers through their registers, with the test playing the requesting
// peripheral.
#include <gtest/gtest.h>

#include <vector>

#include "board/board.h"
#include "core/dma.h"
#include "core/gpio.h"
#include "core/nvic.h"
#include "stm32f4xx.h"

namespace {

// Buffers the streams may read: in the SRAM sections, as the firmware's are.
alignas(8) uint8_t g_sram1Bytes[64] PLATFORM_SRAM1;
// Half-words for the circular audio-stream test, which fills the first four before arming DMA1
// Stream 7; they sit in the second SRAM section so that stream can reach them.
alignas(8) uint16_t g_sram2Halves[8] PLATFORM_SRAM2;
// Core-coupled RAM on the chip: out of the streams' reach.
alignas(8) uint8_t g_ccmBytes[16];

// Narrows a pointer to the 32-bit value that PAR and M0AR take, so the buffers and register
// addresses above can be written straight into a stream's address registers.
uint32_t addressOf(const void* p) { return uint32_t(reinterpret_cast<uintptr_t>(p)); }

// Turns a controller base and stream number into that stream's register block, for tests that pick
// a stream by number instead of the named DMA2_StreamN pointers.
DMA_Stream_TypeDef* stream(uint32_t dmaBase, int n) { return (DMA_Stream_TypeDef*)uintptr_t(DMA_STREAM_BASE(dmaBase, n)); }

// CHSEL 7: a stream armed with this serves only request(7), and request(6) is refused.
constexpr uint32_t kChannel7 = 7u << DMA_SxCR_CHSEL_Pos;
constexpr uint32_t kMemToPeriph = 1u << DMA_SxCR_DIR_Pos;
constexpr uint32_t kPsizeHalf = 1u << DMA_SxCR_PSIZE_Pos, kPsizeWord = 2u << DMA_SxCR_PSIZE_Pos;
constexpr uint32_t kMsizeHalf = 1u << DMA_SxCR_MSIZE_Pos, kMsizeWord = 2u << DMA_SxCR_MSIZE_Pos;
// DMDIS set leaves direct mode, so the FIFO is used, with threshold 3; tests that want direct mode
// write FCR = 0 instead.
constexpr uint32_t kFifoFull = DMA_SxFCR_DMDIS | (3u << DMA_SxFCR_FTH_Pos);

class DmaTest : public ::testing::Test {
protected:
    // Runs before each test, so every test sees the same byte pattern. 0x11 + 3 * i gives 0x11,
    // 0x14, … 0xCE for i = 0..63: all distinct and none zero. That is what lets an ODR of 0 mean
    // nothing was sent, and lets each expected output be told apart.
    void SetUp() override {
        for (int i = 0; i < 64; ++i) g_sram1Bytes[i] = uint8_t(0x11 + 3 * i);
        for (int i = 0; i < 16; ++i) g_ccmBytes[i] = uint8_t(0xC0 + i);
        // Two MODER bits per pin, 01 for output: 0x5555 covers PE0-PE7, and 0x55555555 on the next
        // line all sixteen pins of GPIOD.
        GPIOE->MODER = 0x5555;  // PE0-PE7 outputs
        GPIOD->MODER = 0x55555555;
    }

    // DMA2 Stream 1 sending `count` bytes from `source` to GPIOE's output register, as the
    // pixel stream does.
    void armPixelStream(const void* source, uint32_t count, uint32_t extraCr = 0) {
        // Address, count and FIFO are written before EN. A running stream ignores writes to these
        // registers (see ARunningStreamKeepsItsSetUp…), so setting them after the enable would
        // have no effect.
        DMA2_Stream1->PAR = addressOf(&GPIOE->ODR);
        DMA2_Stream1->M0AR = addressOf(source);
        DMA2_Stream1->NDTR = count;
        DMA2_Stream1->FCR = kFifoFull;
        // Memory items are words and the peripheral size is left at byte, so the FIFO unpacks each
        // word into four byte writes to ODR. TCIE makes completion pend the stream's NVIC
        // interrupt.
        DMA2_Stream1->CR = kChannel7 | kMsizeWord | DMA_SxCR_MINC | kMemToPeriph | DMA_SxCR_TCIE | extraCr;
        DMA2_Stream1->CR |= DMA_SxCR_EN;
    }

    // board is declared before pixels, so it is built first and the reference taken from it on the
    // next line is valid.
    sim::Board board;
    sim::DmaStream& pixels = board.dma(2).stream(1);
};

// With NDTR 5, each request moves one byte and NDTR counts down 5, 4, 3, 2, 1. The fifth request
// brings it to 0, sets TCIF and clears EN; HTIF has been set on the way.
TEST_F(DmaTest, SendsOneBytePerRequestAndDisablesItselfAtTheEnd) {
    armPixelStream(g_sram1Bytes, 5);
    EXPECT_EQ(GPIOE->ODR, 0u) << "nothing moves before the first request";
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(DMA2_Stream1->NDTR, uint32_t(5 - i));
        EXPECT_FALSE(board.nvic().isPending(DMA2_Stream1_IRQn));
        ASSERT_TRUE(pixels.request(7));
        EXPECT_EQ(GPIOE->ODR, g_sram1Bytes[i]) << "item " << i;
    }
    EXPECT_EQ(DMA2_Stream1->NDTR, 0u);
    EXPECT_EQ(DMA2_Stream1->CR & DMA_SxCR_EN, 0u);
    EXPECT_TRUE(DMA2->LISR & DMA_LISR_TCIF1);
    EXPECT_TRUE(DMA2->LISR & DMA_LISR_HTIF1);
    EXPECT_TRUE(board.nvic().isPending(DMA2_Stream1_IRQn));
    // ODR keeps the last byte sent, g_sram1Bytes[4], because the refused request writes nothing.
    EXPECT_FALSE(pixels.request(7)) << "a disabled stream serves nothing";
    EXPECT_EQ(GPIOE->ODR, g_sram1Bytes[4]);

    // Clearing the flag lowers the interrupt line; the stream can be armed again.
    DMA2->LIFCR = DMA_LIFCR_CTCIF1 | DMA_LIFCR_CHTIF1;
    EXPECT_EQ(DMA2->LISR, 0u);
    // Re-arming starts again from the first address and count given, here bytes 8 and 9.
    armPixelStream(g_sram1Bytes + 8, 2);
    EXPECT_TRUE(pixels.request(7));
    EXPECT_EQ(GPIOE->ODR, g_sram1Bytes[8]);
}

TEST_F(DmaTest, ServesOnlyItsSelectedChannel) {
    armPixelStream(g_sram1Bytes, 4);
    EXPECT_FALSE(pixels.request(6));
    // Stream 0 of the same controller was never enabled, so even the right channel number is
    // refused.
    EXPECT_FALSE(board.dma(2).stream(0).request(7)) << "another stream is not enabled";
    EXPECT_EQ(DMA2_Stream1->NDTR, 4u);
    EXPECT_EQ(GPIOE->ODR, 0u);
}

TEST_F(DmaTest, ASourceOutsideSramIsATransferErrorNotACopy) {
    // With the FIFO on, the stream reads ahead at once and fails at the enable.
    armPixelStream(g_ccmBytes, 4, DMA_SxCR_TEIE);
    EXPECT_TRUE(DMA2->LISR & DMA_LISR_TEIF1);
    EXPECT_FALSE(DMA2->LISR & DMA_LISR_TCIF1);
    EXPECT_EQ(DMA2_Stream1->CR & DMA_SxCR_EN, 0u);
    EXPECT_TRUE(board.nvic().isPending(DMA2_Stream1_IRQn));
    EXPECT_FALSE(pixels.request(7));
    EXPECT_EQ(GPIOE->ODR, 0u);

    // In direct mode the first request finds the error.
    DMA2->LIFCR = DMA_LIFCR_CTEIF1;
    // The stream is already disabled by the error, so these registers take their new values. The
    // single CR write sets EN together with byte sizes and no TEIE.
    DMA2_Stream1->FCR = 0;
    DMA2_Stream1->M0AR = addressOf(g_ccmBytes);
    DMA2_Stream1->NDTR = 4;
    DMA2_Stream1->CR = kChannel7 | DMA_SxCR_MINC | kMemToPeriph | DMA_SxCR_EN;
    EXPECT_TRUE(DMA2_Stream1->CR & DMA_SxCR_EN);
    EXPECT_FALSE(pixels.request(7));
    EXPECT_TRUE(DMA2->LISR & DMA_LISR_TEIF1);
    EXPECT_EQ(DMA2_Stream1->CR & DMA_SxCR_EN, 0u);
    EXPECT_EQ(GPIOE->ODR, 0u);
}

TEST_F(DmaTest, CircularHalfWordsInDirectModeKeepRunningAndReportTheRemainingCount) {
    // The audio stream's shape: DMA1 Stream 7, channel 0, half-words, circular, direct.
    for (int i = 0; i < 4; ++i) g_sram2Halves[i] = uint16_t(0x1000 * (i + 1) + i);
    // NDTR 4 with CIRC: after the fourth item NDTR reloads to 4, EN stays set, and the same four
    // half-words are sent again each round.
    DMA_Stream_TypeDef* s = DMA1_Stream7;
    s->PAR = addressOf(&GPIOD->ODR);
    s->M0AR = addressOf(g_sram2Halves);
    s->NDTR = 4;
    s->FCR = 0;
    s->CR = kPsizeHalf | kMsizeHalf | DMA_SxCR_MINC | DMA_SxCR_CIRC | kMemToPeriph | DMA_SxCR_TCIE;
    s->CR |= DMA_SxCR_EN;
    sim::DmaStream& audio = board.dma(1).stream(7);
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(s->NDTR, uint32_t(4 - i));
            ASSERT_TRUE(audio.request(0));
            EXPECT_EQ(GPIOD->ODR, g_sram2Halves[i]);
            // HTIF7 is up after two of the four items, which is half the count.
            if (i == 1) {
                EXPECT_TRUE(DMA1->HISR & DMA_HISR_HTIF7);
            }
        }
        EXPECT_EQ(s->NDTR, 4u) << "reloaded";
        EXPECT_TRUE(s->CR & DMA_SxCR_EN) << "circular mode keeps the stream on";
        EXPECT_TRUE(DMA1->HISR & DMA_HISR_TCIF7);
        EXPECT_TRUE(board.nvic().isPending(DMA1_Stream7_IRQn));
        // The flags are cleared at the end of each round, so the next round's TCIF and HTIF must
        // be raised anew.
        DMA1->HIFCR = DMA_HIFCR_CTCIF7 | DMA_HIFCR_CHTIF7;
        EXPECT_EQ(DMA1->HISR, 0u);
    }
}

// Memory and peripheral sizes with the FIFO packing and unpacking bytes in address order.
TEST_F(DmaTest, PacksAndUnpacksItemSizesThroughTheFifo) {
    struct Case {
        uint32_t psize, msize;  // CR field values
        bool minc;
        std::vector<uint32_t> expected;  // values written, over three requests
    };
    const uint8_t* b = g_sram1Bytes;
    auto le = [&](int at, int n) {
        uint32_t v = 0;
        for (int i = 0; i < n; ++i) v |= uint32_t(b[at + i]) << (8 * i);
        return v;
    };
    // le(at, n) builds a little-endian value from n bytes. With a word peripheral size, le(0, 4)
    // masked to GPIOD's 16 bits is b[1] << 8 | b[0] = 0x1411. The FIFO reassembles memory items in
    // address order, whatever MSIZE is.
    const Case cases[] = {
        {0, 0, true, {le(0, 1), le(1, 1), le(2, 1)}},
        {0, kMsizeWord, true, {le(0, 1), le(1, 1), le(2, 1)}},
        {kPsizeHalf, 0, true, {le(0, 2), le(2, 2), le(4, 2)}},
        {kPsizeHalf, kMsizeWord, true, {le(0, 2), le(2, 2), le(4, 2)}},
        {kPsizeWord, kMsizeHalf, true, {le(0, 4), le(4, 4), le(8, 4)}},
        {kPsizeWord, kMsizeWord, true, {le(0, 4), le(4, 4), le(8, 4)}},
        // A fixed memory address repeats one memory item.
        {0, kMsizeHalf, false, {le(0, 1), le(1, 1), le(0, 1)}},
        {kPsizeHalf, kMsizeHalf, false, {le(0, 2), le(0, 2), le(0, 2)}},
    };
    for (const Case& c : cases) {
        // Every case reuses DMA2 Stream 3 on channel 2. NDTR 3 means the third request completes
        // the transfer and clears EN, so the next case can rewrite the registers.
        DMA_Stream_TypeDef* s = stream(DMA2_BASE, 3);
        s->PAR = addressOf(&GPIOD->ODR);
        s->M0AR = addressOf(g_sram1Bytes);
        s->NDTR = 3;
        s->FCR = kFifoFull;
        s->CR = (2u << DMA_SxCR_CHSEL_Pos) | c.psize | c.msize | (c.minc ? DMA_SxCR_MINC : 0) | kMemToPeriph |
                DMA_SxCR_EN;
        std::vector<uint32_t> seen;
        GPIOD->ODR = 0;
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(board.dma(2).stream(3).request(2));
            // GPIOD's output register is 16 bits wide: a word lands with its low half.
            seen.push_back(GPIOD->ODR);
        }
        std::vector<uint32_t> expected;
        for (uint32_t v : c.expected) expected.push_back(v & 0xFFFF);
        EXPECT_EQ(seen, expected) << "psize " << (c.psize >> DMA_SxCR_PSIZE_Pos) << " msize "
                                  << (c.msize >> DMA_SxCR_MSIZE_Pos) << " minc " << c.minc;
        EXPECT_EQ(s->CR & DMA_SxCR_EN, 0u);
        // Write-one-to-clear of LISR's upper half, so each case starts with stream 3's flags down.
        DMA2->LIFCR = 0x0F7D0000u;
    }
}

TEST_F(DmaTest, PeripheralToMemoryStoresWhatThePeripheralReads) {
    // The pin level is set before each request, because the stream samples IDR when it is served.
    board.gpio('B').drive(5, true);  // PB5 is an input after reset: a device drives it
    DMA_Stream_TypeDef* s = stream(DMA2_BASE, 6);
    s->PAR = addressOf(&GPIOB->IDR);
    s->M0AR = addressOf(g_sram1Bytes + 32);
    s->NDTR = 2;
    s->FCR = 0;
    // DIR 0 is peripheral to memory with byte sizes. Each request stores one IDR byte, and bit
    // 0x20 of it is PB5. NDTR 2 makes the second request raise TCIF6.
    s->CR = (1u << DMA_SxCR_CHSEL_Pos) | DMA_SxCR_MINC | DMA_SxCR_EN;  // direction 0: to memory
    sim::DmaStream& in = board.dma(2).stream(6);
    ASSERT_TRUE(in.request(1));
    board.gpio('B').drive(5, false);
    ASSERT_TRUE(in.request(1));
    EXPECT_EQ(g_sram1Bytes[32] & 0x20, 0x20);
    EXPECT_EQ(g_sram1Bytes[33] & 0x20, 0x00);
    EXPECT_TRUE(DMA2->HISR & DMA_HISR_TCIF6);
}

TEST_F(DmaTest, ARunningStreamKeepsItsSetUpAndStopsWhenSwitchedOff) {
    armPixelStream(g_sram1Bytes, 10);
    // These writes arrive while EN is set and are ignored, as the checks that follow show.
    DMA2_Stream1->M0AR = addressOf(g_sram1Bytes + 16);
    DMA2_Stream1->NDTR = 99;
    DMA2_Stream1->PAR = addressOf(&GPIOD->ODR);
    DMA2_Stream1->CR |= DMA_SxCR_CIRC;
    EXPECT_EQ(DMA2_Stream1->M0AR, addressOf(g_sram1Bytes));
    EXPECT_EQ(DMA2_Stream1->NDTR, 10u);
    EXPECT_EQ(DMA2_Stream1->CR & DMA_SxCR_CIRC, 0u);
    ASSERT_TRUE(pixels.request(7));
    EXPECT_EQ(GPIOE->ODR, g_sram1Bytes[0]);

    // Clearing EN stops the stream where it is: NDTR stays at 9, the count not yet sent, and TCIF
    // is still reported.
    DMA2_Stream1->CR &= ~DMA_SxCR_EN;
    EXPECT_TRUE(DMA2->LISR & DMA_LISR_TCIF1) << "a stream stopped by software reports complete";
    EXPECT_EQ(DMA2_Stream1->NDTR, 9u);
    EXPECT_FALSE(pixels.request(7));
}

TEST_F(DmaTest, FlagsOfEveryStreamSitInTheirOwnBitsAndClearOnlyWhenWritten) {
    for (int unit = 1; unit <= 2; ++unit) {
        uint32_t base = unit == 1 ? DMA1_BASE : DMA2_BASE;
        DMA_TypeDef* dma = (DMA_TypeDef*)uintptr_t(base);
        for (int n = 0; n < 8; ++n) {
            DMA_Stream_TypeDef* s = stream(base, n);
            s->PAR = addressOf(&GPIOD->ODR);
            s->M0AR = addressOf(g_sram1Bytes);
            s->NDTR = 1;
            s->FCR = 0;
            // Each stream uses its own number as its channel, and NDTR 1 means a single request
            // both completes it and raises HTIF.
            s->CR = (uint32_t(n) << DMA_SxCR_CHSEL_Pos) | kMemToPeriph | DMA_SxCR_EN;
            ASSERT_TRUE(board.dma(unit).stream(n).request(uint32_t(n)));
        }
        // TCIF and HTIF of each stream: bits 5 and 4 shifted by 0, 6, 16, 22.
        EXPECT_EQ(dma->LISR, 0x0C300C30u);
        EXPECT_EQ(dma->HISR, 0x0C300C30u);
        // Only stream 2's TCIF bit is written, so only that bit clears. The HIFCR write below
        // leaves LISR untouched.
        dma->LIFCR = DMA_LIFCR_CTCIF2;
        EXPECT_EQ(dma->LISR, 0x0C100C30u);
        dma->HIFCR = 0x0F7D0F7Du;
        EXPECT_EQ(dma->HISR, 0u);
        EXPECT_EQ(dma->LISR, 0x0C100C30u);
    }
}

TEST_F(DmaTest, PacedRequestsServedAheadGiveEachValueItsOwnTime) {
    std::vector<std::pair<sim::Cycles, uint16_t>> changes;
    board.gpio('E').listen([&](sim::Cycles t, uint16_t, uint16_t now) { changes.push_back({t, now}); });
    armPixelStream(g_sram1Bytes, 6);
    const sim::Cycles t0 = board.now();
    ASSERT_TRUE(pixels.request(7));
    // quietRequests counts the next items that can be served ahead of time because they raise no
    // flag. After item 0 of 6, only item 1 qualifies, since item 2 (the third of six) sets HTIF.
    uint32_t quiet = pixels.quietRequests(7);
    EXPECT_EQ(quiet, 1u) << "the item that sets the half flag is served in time";
    // Served now, but GPIOE's listener records the change at t0 + 13, not at the current time.
    pixels.requestAt(7, t0 + 13);
    EXPECT_EQ(pixels.quietRequests(7), 0u);
    board.runUntil(t0 + 26);
    ASSERT_TRUE(pixels.request(7));  // sets the half flag
    // Items 3 and 4 are quiet. Item 5 would bring NDTR to 0 and raise TCIF, so it is not.
    EXPECT_EQ(pixels.quietRequests(7), 2u) << "the last item completes the transfer and is not quiet";
    pixels.requestAt(7, t0 + 39);
    pixels.requestAt(7, t0 + 52);
    EXPECT_FALSE(DMA2->LISR & DMA_LISR_TCIF1);
    // Five of the six items went out, one per change recorded, so the last is still pending and
    // TCIF stays down.
    EXPECT_EQ(DMA2_Stream1->NDTR, 1u);
    ASSERT_EQ(changes.size(), 5u);
    EXPECT_EQ(changes[2], std::make_pair(t0 + 26, uint16_t(g_sram1Bytes[2])));
    EXPECT_EQ(changes[1], std::make_pair(t0 + 13, uint16_t(g_sram1Bytes[1])));
    EXPECT_EQ(changes[3], std::make_pair(t0 + 39, uint16_t(g_sram1Bytes[3])));
    EXPECT_EQ(changes[4], std::make_pair(t0 + 52, uint16_t(g_sram1Bytes[4])));
}

}  // namespace

namespace {

// Counts pacedRunEnded calls. The run test below shows it is called when a register write cuts a
// run short, and not when a run finishes its items.
struct RunOwner : sim::DmaStream::PacedSource {
    int ended = 0;
    void pacedRunEnded() override { ++ended; }
};

TEST_F(DmaTest, APacedRunIsServedAsTimePassesAndEndsWhenTheStreamIsSetUpAgain) {
    std::vector<std::pair<sim::Cycles, uint16_t>> changes;
    board.gpio('E').listen([&](sim::Cycles t, uint16_t, uint16_t now) { changes.push_back({t, now}); });
    armPixelStream(g_sram1Bytes, 40);
    const sim::Cycles t0 = board.now();
    ASSERT_TRUE(pixels.request(7));
    RunOwner owner;
    uint32_t quiet = pixels.quietRequests(7);
    // After item 0 of 40, items 1 to 18 are quiet. The next one, the 20th item, sets HTIF.
    ASSERT_EQ(quiet, 18u) << "up to the item that sets the half flag (the 20th)";
    // Served from t0 + 13 every 13 cycles, for up to 10 items on channel 7.
    pixels.startRun(&owner, 7, t0 + 13, 13, 10, true);
    EXPECT_EQ(changes.size(), 1u) << "nothing served ahead of time";

    // Reading the count is a bus access: the run is brought up to the time first.
    board.runUntil(t0 + 13 * 4 + 5);
    EXPECT_EQ(DMA2_Stream1->NDTR, 40u - 5u);
    ASSERT_EQ(changes.size(), 5u);
    EXPECT_EQ(changes[4], std::make_pair(t0 + 52, uint16_t(g_sram1Bytes[4])));

    // A write to the stream ends the run there and tells its owner.
    DMA2_Stream1->CR |= DMA_SxCR_HTIE;
    EXPECT_EQ(owner.ended, 1);
    EXPECT_FALSE(pixels.inRun());
    // Only 4 of the run's 10 items went out. After the cut nothing more is served, and the count
    // stays at 35.
    board.runFor(1000);
    EXPECT_EQ(changes.size(), 5u);
    EXPECT_EQ(pixels.remaining(), 35u);

    // A run that runs out ends by itself, without telling the owner.
    pixels.startRun(&owner, 7, board.now() + 13, 13, 3, true);
    board.runFor(100);
    EXPECT_FALSE(pixels.inRun());
    EXPECT_EQ(pixels.remaining(), 32u);
    EXPECT_EQ(owner.ended, 1);
}

}  // namespace
