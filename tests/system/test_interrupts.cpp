// Interrupt dispatch on the board model and the firmware's default and core handlers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/board.h"
#include "core/nvic.h"
#include "firmware.h"
#include "misc.h"
#include "stm32f4xx.h"
#include "system/stm32f4xx_it.h"

namespace {

// Shared by every recording handler; each test clears it before running the board.
std::vector<std::string> g_trace;

// ISER and ISPR set only the bits written as 1, so one-bit writes leave other lines alone; irq >>
// 5 picks the word and irq & 31 the bit, so irq 57 is word 1, bit 25.
void enable(int irq) { NVIC->ISER[irq >> 5] = 1u << (irq & 31); }
void pend(int irq) { NVIC->ISPR[irq >> 5] = 1u << (irq & 31); }

// One instance per number, so the trace shows which vector ran.
template <int N>
void recordingHandler() {
    g_trace.push_back("enter " + std::to_string(N));
    if (N == 27) pend(6);  // pends a lower-numbered interrupt while running
    (void)RCC->CR;         // a status read: time passes inside the handler
    g_trace.push_back("leave " + std::to_string(N));
}

struct TestVectors {
    // 16 core exception slots come before the 82 device lines, so line n sits at index 16 + n;
    // unlisted entries stay null.
    sim::Handler table[16 + 82] = {};
    TestVectors() {
        table[16 + 6] = recordingHandler<6>;
        table[16 + 8] = recordingHandler<8>;
        table[16 + 27] = recordingHandler<27>;
        table[16 + 29] = recordingHandler<29>;
        table[16 + 57] = recordingHandler<57>;
    }
};

}  // namespace

TEST(Nvic, ServesPendingInterruptsInVectorOrderWithoutNesting) {
    sim::Board board;
    TestVectors vectors;
    board.setVectorTable(vectors.table, 98);
    for (int irq : {57, 29, 27, 8, 6}) enable(irq);
    for (int irq : {29, 57, 27}) pend(irq);
    g_trace.clear();
    board.runFor(10);
    const std::vector<std::string> expected = {"enter 27", "leave 27", "enter 6", "leave 6", "enter 29",
                                               "leave 29", "enter 57", "leave 57"};
    EXPECT_EQ(g_trace, expected);
    // 0 means no handler is active once all pending lines are served.
    EXPECT_EQ(board.cpu().activeVector(), 0);
}

TEST(Nvic, DisabledInterruptsStayPending) {
    sim::Board board;
    TestVectors vectors;
    board.setVectorTable(vectors.table, 98);
    pend(8);
    g_trace.clear();
    board.runFor(10);
    EXPECT_TRUE(g_trace.empty());
    EXPECT_NE(NVIC->ISPR[0] & (1u << 8), 0u);
    enable(8);
    board.runFor(10);
    EXPECT_EQ(g_trace, (std::vector<std::string>{"enter 8", "leave 8"}));
    EXPECT_EQ(NVIC->ISPR[0] & (1u << 8), 0u);
}

// Counts across calls; only the TIM3 test below installs lineHandler.
int g_served = 0;
void lineHandler() {
    // The device keeps its request line high until the second time it is served.
    if (++g_served == 2) sim::Board::current()->nvic().setLine(TIM3_IRQn, false);
}

// The first return leaves the line high and it pends again; the second serve lowers it, so the
// count stops at 2.
TEST(Nvic, ALineStillHighWhenTheHandlerReturnsPendsAgain) {
    sim::Board board;
    sim::Handler table[98] = {};
    table[16 + TIM3_IRQn] = lineHandler;
    board.setVectorTable(table, 98);
    enable(TIM3_IRQn);
    board.nvic().setLine(TIM3_IRQn, true);
    board.runFor(100);
    EXPECT_EQ(g_served, 2);
    EXPECT_FALSE(board.nvic().isPending(TIM3_IRQn));
}

// With the priority grouping at its reset value the preemption and sub-priority have no
// bits: every channel is written priority 0, whatever it asks for.
TEST(Nvic, InitWithResetGroupingWritesPriorityZero) {
    sim::Board board;
    struct Case {
        uint8_t irq, preemption, sub;
    } cases[] = {{TIM1_CC_IRQn, 0, 0}, {TIM3_IRQn, 15, 15}, {DMA2_Stream1_IRQn, 15, 15}, {EXTI0_IRQn, 15, 15}};
    for (const Case& c : cases) {
        NVIC_InitTypeDef init = {c.irq, c.preemption, c.sub, ENABLE};
        NVIC_Init(&init);
        EXPECT_EQ(board.nvic().priority(c.irq), 0u) << int(c.irq);
        EXPECT_TRUE(board.nvic().enabled(c.irq)) << int(c.irq);
    }
    // Disabling takes the same call with the enable field cleared.
    NVIC_InitTypeDef off = {TIM3_IRQn, 0, 0, DISABLE};
    NVIC_Init(&off);
    EXPECT_FALSE(board.nvic().enabled(TIM3_IRQn));
}

TEST(Nvic, InitWithAConfiguredGroupingWritesThePriorityBits) {
    sim::Board board;
    NVIC_PriorityGroupConfig(NVIC_PriorityGroup_4);
    NVIC_InitTypeDef init = {TIM3_IRQn, 15, 15, ENABLE};
    NVIC_Init(&init);
    // Group 4 gives all four priority bits to preemption: 15 lands in the top nibble as 0xF0.
    EXPECT_EQ(board.nvic().priority(TIM3_IRQn), 0xF0u);
    NVIC_PriorityGroupConfig(NVIC_PriorityGroup_2);
    NVIC_InitTypeDef mixed = {EXTI2_IRQn, 2, 1, ENABLE};
    NVIC_Init(&mixed);
    // Group 2 splits two preemption and two sub-priority bits: (2 << 2) | 1 = 9, shifted into the
    // top nibble as 0x90.
    EXPECT_EQ(board.nvic().priority(EXTI2_IRQn), 0x90u);
}

TEST(DefaultHandler, AnInterruptWithoutAHandlerOfItsOwnHangsInIt) {
    sim::Board board;
    sim::connectFirmware(board);
    board.startFirmware([] {
        enable(WWDG_IRQn);
        enable(PVD_IRQn);
        pend(WWDG_IRQn);
        for (;;) PLATFORM_IDLE();
    });
    board.runFor(100000);
    // The default handler never returns, so the WWDG vector stays active.
    EXPECT_EQ(board.cpu().activeVector(), 16 + WWDG_IRQn);
    pend(PVD_IRQn);
    board.runFor(100000);
    // Equal-priority PVD cannot preempt the spinning handler and only stays pending.
    EXPECT_EQ(board.cpu().activeVector(), 16 + WWDG_IRQn);  // still there, nothing else served
    EXPECT_TRUE(board.nvic().isPending(PVD_IRQn));
    EXPECT_TRUE(board.firmwareRunning());
}

TEST(CoreHandlers, NmiReturnsWithNoOtherEffect) {
    sim::Board board;
    sim::connectFirmware(board);
    board.recordWrites(true);
    board.native().takeException(2);
    // Vector 2 is NMI; back at 0 with no register writes recorded means its handler returned
    // having done nothing visible.
    EXPECT_EQ(board.cpu().activeVector(), 0);
    EXPECT_TRUE(board.writes().empty());
}

TEST(CoreHandlers, HardFaultStopsInTheRegisterCopyLoop) {
    static uint32_t frame[8] = {0x11, 0x22, 0x33, 0x44, 0x1212, 0x08000101, 0x08000abc, 0x21000000};
    bool returned = false;
    sim::Board board;
    sim::connectFirmware(board);
    board.startFirmware([&] {
        board.native().takeHardFault(frame);
        returned = true;
    });
    board.runFor(200000);
    // Vector 3 is the hard fault; the handler's loop keeps it active and the code after
    // takeHardFault never runs.
    EXPECT_EQ(board.cpu().activeVector(), 3);
    EXPECT_TRUE(board.firmwareRunning());
    EXPECT_FALSE(returned);
}
