// The firmware's PS/2 receiver and FIFO, fed by the keyboard model.
#include <random>

#include "core/nvic.h"
#include "keyboard_fixture.h"
#include "stm32f4xx.h"

namespace {

TEST_F(KeyboardTest, InitSetsUpPinsLineAndInterrupt) {
    EXPECT_EQ((GPIOA->MODER >> 2) & 0xFu, 0u) << "PA1 and PA2 inputs";
    EXPECT_EQ((GPIOA->PUPDR >> 2) & 0xFu, 0x5u) << "PA1 and PA2 pulled up";
    EXPECT_EQ(GPIOA->MODER & 0xFC000000u, 0xA8000000u) << "the debug pins keep their functions";
    EXPECT_EQ(SYSCFG->EXTICR[0] & 0x0F00u, 0u) << "line 2 from port A";
    EXPECT_EQ(EXTI->IMR, EXTI_IMR_MR2);
    EXPECT_EQ(EXTI->RTSR, EXTI_RTSR_TR2);
    EXPECT_EQ(EXTI->FTSR, 0u);
    EXPECT_TRUE(board.nvic().enabled(EXTI2_IRQn));
    EXPECT_EQ(board.nvic().priority(EXTI2_IRQn), 0u) << "15/15 with no grouping set up gives level 0";
    EXPECT_EQ(keyboardPos, 0u);
    EXPECT_EQ(keyboardFifoBufferSpace, 64u);
}

TEST_F(KeyboardTest, GoodFrameIsQueued) {
    send({0x5A});
    EXPECT_EQ(queued(), 1u);
    EXPECT_EQ(keyboardFifoGet(), 0x5A);
    EXPECT_EQ(keyboardPos, 0u);
    EXPECT_EQ(keyboardScanned, 0u);
}

TEST_F(KeyboardTest, WrongParityIsQueuedAllTheSame) {
    keyboard.sendByte(0x5A, sim::Ps2Fault::BadParity);
    keyboard.sendByte(0x00, sim::Ps2Fault::BadParity);
    send();
    EXPECT_EQ(drain(), (std::vector<uint8_t>{0x5A, 0x00}));
}

TEST_F(KeyboardTest, BadStartBitQueuesNothingAndLeavesTheReceiverAtTheStart) {
    // 0xFF: every bit after the bad start is 1 too, so each edge finds no start bit.
    keyboard.sendByte(0xFF, sim::Ps2Fault::BadStart);
    send();
    EXPECT_EQ(queued(), 0u);
    EXPECT_EQ(keyboardPos, 0u);
    send({0x1C});
    EXPECT_EQ(drain(), std::vector<uint8_t>{0x1C});
}

TEST_F(KeyboardTest, BadStopBitQueuesNothing) {
    keyboard.sendByte(0x5A, sim::Ps2Fault::BadStop);
    send();
    EXPECT_EQ(queued(), 0u);
    EXPECT_EQ(keyboardPos, 0u);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(keyboardData[i], 0u) << "data bits cleared";
    send({0xF0, 0x1C});
    EXPECT_EQ(drain(), (std::vector<uint8_t>{0xF0, 0x1C}));
}

TEST_F(KeyboardTest, MissingEdgeThenBackInStepAtTheFailedStopTest) {
    // Ten edges of 0x5A: the next frame's start bit lands on the stop position and fails.
    // 0xFF's remaining bits are all 1 and find no start; 0x1C and 0xF0 are in step again.
    keyboard.sendByte(0x5A, sim::Ps2Fault::MissingEdge, 5);
    send();
    EXPECT_EQ(keyboardPos, 10u);
    send({0xFF, 0x1C, 0xF0});
    EXPECT_EQ(drain(), (std::vector<uint8_t>{0x1C, 0xF0}));
}

TEST_F(KeyboardTest, ExtraEdgeThenBackInStepAtTheFailedStartTest) {
    // Twelve edges: the frame completes one edge early (its parity bit, 1, is taken as the
    // stop bit) and the real stop bit, 1, fails the next start test.
    keyboard.sendByte(0x5A, sim::Ps2Fault::ExtraEdge, 4);
    send({0x12, 0x1C});
    // Bits taken: 0 0 1 0 1 1 1 0 1, i.e. data 0 1 0 1 1 1 0 1 = 0xBA, then stop 1.
    EXPECT_EQ(drain(), (std::vector<uint8_t>{0xBA, 0x12, 0x1C}));
}

// With no timeout, a lost or extra edge can leave the receiver out of step for a few dozen
// frames (each failed test restarts it at the next edge, which may again be mid-frame).
// Whatever it queues is what the frame rules make of the wire, and it does get back in
// step: the last good frames come through.
TEST_F(KeyboardTest, FallsBackIntoStepAfterEdgeFaults) {
    std::mt19937 rng(7);
    for (sim::Ps2Fault fault : {sim::Ps2Fault::MissingEdge, sim::Ps2Fault::ExtraEdge})
        for (int bit = 0; bit < 11; ++bit) {
            keyboard.sendByte(uint8_t(rng()), fault, bit);
            std::vector<uint8_t> good;
            for (int i = 0; i < 50; ++i) good.push_back(uint8_t(rng()));
            for (uint8_t b : good) keyboard.sendByte(b);
            send();
            std::vector<uint8_t> got = drain();
            EXPECT_EQ(got, probe.reference.bytes) << "fault " << int(fault) << " at bit " << bit;
            ASSERT_GE(got.size(), 3u) << "fault " << int(fault) << " at bit " << bit;
            EXPECT_EQ(std::vector<uint8_t>(got.end() - 3, got.end()), std::vector<uint8_t>(good.end() - 3, good.end()))
                << "fault " << int(fault) << " at bit " << bit;
            probe.reference.bytes.clear();
            EXPECT_EQ(keyboardPos, 0u);
        }
}

TEST_F(KeyboardTest, FullFifoDropsAndOneReadMakesRoomForExactlyOne) {
    for (int i = 1; i <= 65; ++i) keyboard.sendByte(uint8_t(i));
    send();
    EXPECT_EQ(keyboardFifoBufferSpace, 0u);
    EXPECT_EQ(keyboardFifoGet(), 1);
    EXPECT_EQ(keyboardFifoBufferSpace, 1u);
    send({66, 67});
    EXPECT_EQ(keyboardFifoBufferSpace, 0u);
    std::vector<uint8_t> expected;
    for (int i = 2; i <= 64; ++i) expected.push_back(uint8_t(i));
    expected.push_back(66);
    EXPECT_EQ(drain(), expected);
}

TEST_F(KeyboardTest, EmptyFifoReturnsZeroAndChangesNothing) {
    send({0x1C});
    EXPECT_EQ(keyboardFifoGet(), 0x1C);
    uint8_t read = keyboardFifoBufferRead, write = keyboardFifoBufferWrite;
    EXPECT_EQ(keyboardFifoGet(), 0);
    EXPECT_EQ(keyboardFifoGet(), 0);
    EXPECT_EQ(keyboardFifoBufferRead, read);
    EXPECT_EQ(keyboardFifoBufferWrite, write);
    EXPECT_EQ(keyboardFifoBufferSpace, 64u);
}

TEST_F(KeyboardTest, IndexesWrapAfterSlot63) {
    for (int i = 0; i < 64; ++i) keyboard.sendByte(uint8_t(0x80 + i));
    send();
    EXPECT_EQ(keyboardFifoBufferWrite, 0u);
    for (int i = 0; i < 63; ++i) EXPECT_EQ(keyboardFifoGet(), uint8_t(0x80 + i));
    EXPECT_EQ(keyboardFifoBufferRead, 63u);
    EXPECT_EQ(keyboardFifoGet(), 0xBF) << "the 64th read empties the FIFO";
    EXPECT_EQ(keyboardFifoBufferRead, 0u);
    EXPECT_EQ(keyboardFifoBufferSpace, 64u);
    send({0x42, 0x43});
    EXPECT_EQ(keyboardFifoBuffer[0], 0x42);
    EXPECT_EQ(keyboardFifoBuffer[1], 0x43);
    EXPECT_EQ(drain(), (std::vector<uint8_t>{0x42, 0x43}));
}

// Thousands of frames, good and damaged, with reads at random times in between: the FIFO
// always holds 64 - space bytes, and each read gives the oldest byte the receiver took
// (dropped only while full), none twice, none made up.
TEST_F(KeyboardTest, StressFifoInvariant) {
    std::mt19937 rng(2026);
    std::deque<uint8_t> model;
    size_t taken = 0, dropped = 0, reads = 0, emptyReads = 0;
    auto sync = [&] {  // the bytes the receiver completed since the last look
        for (; taken < probe.reference.bytes.size(); ++taken) {
            if (model.size() < KEYBOARD_FIFO_SIZE)
                model.push_back(probe.reference.bytes[taken]);
            else
                ++dropped;
        }
    };
    auto read = [&] {
        uint8_t got = keyboardFifoGet();
        uint8_t want = 0;
        if (model.empty()) {
            ++emptyReads;
        } else {
            want = model.front();
            model.pop_front();
            ++reads;
        }
        EXPECT_EQ(got, want) << "read " << reads;
        EXPECT_EQ(queued(), model.size());
        EXPECT_EQ(keyboardFifoBufferRead, (keyboardFifoBufferWrite + keyboardFifoBufferSpace) % 64u);
        return got == want;
    };
    const sim::Ps2Fault faults[] = {sim::Ps2Fault::BadStart, sim::Ps2Fault::BadStop, sim::Ps2Fault::BadParity,
                                    sim::Ps2Fault::MissingEdge, sim::Ps2Fault::ExtraEdge};
    for (size_t frames = 0; frames < 4000;) {
        for (int burst = int(rng() % 100); burst > 0; --burst, ++frames) {
            uint8_t byte = uint8_t(rng());
            if (rng() % 8 == 0)
                keyboard.sendByte(byte, faults[rng() % 5], int(rng() % 11));
            else
                keyboard.sendByte(byte);
        }
        while (!keyboard.idle()) {
            board.runFor(keyboard.clockPeriod() * (1 + rng() % 60));
            sync();
            ASSERT_EQ(queued(), model.size());
            for (unsigned n = rng() % 4; n > 0; --n) ASSERT_TRUE(read());
        }
        if (rng() % 3 == 0) {
            for (unsigned n = rng() % 80; n > 0; --n) ASSERT_TRUE(read());
        }
    }
    // The run went through a full FIFO and an empty one.
    EXPECT_GT(reads, 2000u);
    EXPECT_GT(dropped, 0u);
    EXPECT_GT(emptyReads, 0u);
}

}  // namespace
