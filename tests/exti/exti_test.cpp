// External interrupt routing and edge detection on the board model, set up through the
// EXTI and SYSCFG driver operations.
#include <gtest/gtest.h>

#include "board/board.h"
#include "core/exti.h"
#include "core/gpio.h"
#include "core/nvic.h"
#include "core/syscfg.h"
#include "stm32f4xx_exti.h"
#include "stm32f4xx_gpio.h"
#include "stm32f4xx_rcc.h"
#include "stm32f4xx_syscfg.h"

namespace {

class ExtiTest : public ::testing::Test {
protected:
    // Turns on the GPIO ports and the SYSCFG clock before each test, since SYSCFG drops writes
    // while its clock is off.
    void SetUp() override {
        RCC_AHB1PeriphClockCmd(RCC_AHB1Periph_GPIOA | RCC_AHB1Periph_GPIOB | RCC_AHB1Periph_GPIOC, ENABLE);
        RCC_APB2PeriphClockCmd(RCC_APB2Periph_SYSCFG, ENABLE);
    }
    // Fills one EXTI_InitTypeDef for every line in the mask and applies it through EXTI_Init.
    void line(uint32_t lines, EXTITrigger_TypeDef trigger, FunctionalState on = ENABLE,
              EXTIMode_TypeDef mode = EXTI_Mode_Interrupt) {
        EXTI_InitTypeDef init;
        init.EXTI_Line = lines;
        init.EXTI_Mode = mode;
        init.EXTI_Trigger = trigger;
        init.EXTI_LineCmd = on;
        EXTI_Init(&init);
    }
    sim::Board board;
};

TEST_F(ExtiTest, RisingEdgeOnTheRoutedPinSetsPendingUntilOneIsWritten) {
    SYSCFG_EXTILineConfig(EXTI_PortSourceGPIOA, EXTI_PinSource0);
    line(EXTI_Line0, EXTI_Trigger_Rising);
    sim::Gpio& a = board.gpio('A');

    // Driving low first makes the following high a rising edge.
    a.drive(0, false);
    EXPECT_EQ(EXTI->PR, 0u) << "a falling edge is not selected";
    a.drive(0, true);
    EXPECT_EQ(EXTI->PR, EXTI_Line0);
    EXPECT_EQ(EXTI_GetITStatus(EXTI_Line0), SET);
    EXPECT_TRUE(board.nvic().isPending(EXTI0_IRQn));

    // PR only clears bits written as 1, which is how EXTI_ClearITPendingBit empties it.
    EXTI->PR = 0;  // writing 0 changes nothing
    EXPECT_EQ(EXTI->PR, EXTI_Line0);
    EXTI_ClearITPendingBit(EXTI_Line0);
    EXPECT_EQ(EXTI->PR, 0u);
    EXPECT_EQ(EXTI_GetITStatus(EXTI_Line0), RESET);
}

TEST_F(ExtiTest, ClearingOneLineKeepsTheOthersPending) {
    SYSCFG_EXTILineConfig(EXTI_PortSourceGPIOA, EXTI_PinSource0);
    SYSCFG_EXTILineConfig(EXTI_PortSourceGPIOA, EXTI_PinSource2);
    line(EXTI_Line0 | EXTI_Line2, EXTI_Trigger_Rising);
    sim::Gpio& a = board.gpio('A');
    a.drive(0, false);
    a.drive(2, false);
    a.drive(0, true);
    a.drive(2, true);
    ASSERT_EQ(EXTI->PR, EXTI_Line0 | EXTI_Line2);
    EXTI_ClearITPendingBit(EXTI_Line2);
    EXPECT_EQ(EXTI->PR, EXTI_Line0);
    EXPECT_TRUE(board.nvic().isPending(EXTI0_IRQn));
}

TEST_F(ExtiTest, SyscfgPicksThePortOfEachLine) {
    SYSCFG_EXTILineConfig(EXTI_PortSourceGPIOB, EXTI_PinSource2);
    line(EXTI_Line2, EXTI_Trigger_Rising);
    EXPECT_EQ(SYSCFG->EXTICR[0], 0x0100u);
    EXPECT_EQ(board.syscfg().extiPort(2), 1);

    board.gpio('A').drive(2, false);
    board.gpio('A').drive(2, true);
    EXPECT_EQ(EXTI->PR, 0u) << "PA2 is not routed to line 2";
    board.gpio('B').drive(2, false);
    board.gpio('B').drive(2, true);
    EXPECT_EQ(EXTI->PR, EXTI_Line2);

    // Routing a line leaves the neighbours in the same register alone.
    SYSCFG_EXTILineConfig(EXTI_PortSourceGPIOC, EXTI_PinSource3);
    SYSCFG_EXTILineConfig(EXTI_PortSourceGPIOE, EXTI_PinSource13);
    EXPECT_EQ(SYSCFG->EXTICR[0], 0x2100u);
    EXPECT_EQ(SYSCFG->EXTICR[3], 0x0040u);
}

TEST_F(ExtiTest, SyscfgIgnoresWritesWhileItsClockIsOff) {
    RCC_APB2PeriphClockCmd(RCC_APB2Periph_SYSCFG, DISABLE);
    SYSCFG_EXTILineConfig(EXTI_PortSourceGPIOB, EXTI_PinSource2);
    EXPECT_EQ(SYSCFG->EXTICR[0], 0u);
    RCC_APB2PeriphClockCmd(RCC_APB2Periph_SYSCFG, ENABLE);
    SYSCFG_EXTILineConfig(EXTI_PortSourceGPIOB, EXTI_PinSource2);
    EXPECT_EQ(SYSCFG->EXTICR[0], 0x0100u);
}

TEST_F(ExtiTest, TriggerSelectionAndMask) {
    sim::Gpio& a = board.gpio('A');
    // Pin 1 starts high so that the later drive low is a falling edge.
    a.drive(1, true);

    line(EXTI_Line1, EXTI_Trigger_Falling);
    EXPECT_EQ(EXTI->RTSR & EXTI_Line1, 0u);
    EXPECT_EQ(EXTI->FTSR & EXTI_Line1, EXTI_Line1);
    a.drive(1, false);
    EXPECT_EQ(EXTI->PR, EXTI_Line1);
    EXTI_ClearITPendingBit(EXTI_Line1);

    line(EXTI_Line1, EXTI_Trigger_Rising_Falling);
    a.drive(1, true);
    EXPECT_EQ(EXTI->PR, EXTI_Line1);
    EXTI_ClearITPendingBit(EXTI_Line1);
    a.drive(1, false);
    EXPECT_EQ(EXTI->PR, EXTI_Line1);
    EXTI_ClearITPendingBit(EXTI_Line1);

    // Disabled: the line no longer becomes pending, but keeps its edge choice.
    NVIC->ICPR[0] = 1u << EXTI1_IRQn;
    // Disabling clears only the IMR bit. FTSR keeps the falling edge chosen earlier even though
    // Rising is passed here.
    line(EXTI_Line1, EXTI_Trigger_Rising, DISABLE);
    EXPECT_EQ(EXTI->IMR & EXTI_Line1, 0u);
    EXPECT_EQ(EXTI->FTSR & EXTI_Line1, EXTI_Line1);
    a.drive(1, true);
    a.drive(1, false);
    EXPECT_EQ(EXTI->PR, 0u);
    EXPECT_FALSE(board.nvic().isPending(EXTI1_IRQn));

    // Event mode: no pending bit and no interrupt.
    line(EXTI_Line1, EXTI_Trigger_Rising, ENABLE, EXTI_Mode_Event);
    EXPECT_EQ(EXTI->EMR & EXTI_Line1, EXTI_Line1);
    EXPECT_EQ(EXTI->IMR & EXTI_Line1, 0u);
    a.drive(1, true);
    EXPECT_EQ(EXTI->PR, 0u);
}

TEST_F(ExtiTest, SoftwareTriggerPendsAnUnmaskedLine) {
    line(EXTI_Line3, EXTI_Trigger_Rising);
    EXTI->SWIER = EXTI_Line3;
    EXPECT_EQ(EXTI->PR, EXTI_Line3);
    EXPECT_TRUE(board.nvic().isPending(EXTI3_IRQn));
    EXTI_ClearITPendingBit(EXTI_Line3);
    EXPECT_EQ(EXTI->SWIER, 0u) << "clearing the pending bit clears the software trigger";
    EXTI->SWIER = EXTI_Line4;  // masked line: nothing pending
    EXPECT_EQ(EXTI->PR, 0u);
}

TEST_F(ExtiTest, LinesRequestTheirInterrupts) {
    struct Case {
        int line, irq;
    };
    const Case cases[] = {{0, EXTI0_IRQn},    {1, EXTI1_IRQn},      {2, EXTI2_IRQn},
                          {3, EXTI3_IRQn},    {4, EXTI4_IRQn},      {5, EXTI9_5_IRQn},
                          {9, EXTI9_5_IRQn},  {10, EXTI15_10_IRQn}, {15, EXTI15_10_IRQn},
                          {16, PVD_IRQn},     {17, RTC_Alarm_IRQn}, {22, RTC_WKUP_IRQn}};
    for (const Case& c : cases) EXPECT_EQ(sim::Exti::irqOfLine(c.line), c.irq) << "line " << c.line;

    // PC13 through line 13 to the shared interrupt of lines 10 to 15; it stays requested
    // while any line of the group is pending.
    SYSCFG_EXTILineConfig(EXTI_PortSourceGPIOC, EXTI_PinSource13);
    SYSCFG_EXTILineConfig(EXTI_PortSourceGPIOC, EXTI_PinSource11);
    line(EXTI_Line13 | EXTI_Line11, EXTI_Trigger_Rising);
    board.gpio('C').drive(13, false);
    board.gpio('C').drive(11, false);
    board.gpio('C').drive(13, true);
    board.gpio('C').drive(11, true);
    EXPECT_TRUE(board.nvic().isPending(EXTI15_10_IRQn));
    NVIC->ICPR[EXTI15_10_IRQn >> 5] = 1u << (EXTI15_10_IRQn & 31);
    EXTI_ClearITPendingBit(EXTI_Line13);
    board.nvic().activate(EXTI15_10_IRQn);
    board.nvic().deactivate(EXTI15_10_IRQn);
    EXPECT_TRUE(board.nvic().isPending(EXTI15_10_IRQn)) << "line 11 still holds the request";
    EXTI_ClearITPendingBit(EXTI_Line11);
    board.nvic().activate(EXTI15_10_IRQn);
    board.nvic().deactivate(EXTI15_10_IRQn);
    EXPECT_FALSE(board.nvic().isPending(EXTI15_10_IRQn));
}

TEST_F(ExtiTest, ReadingThePendingRegisterTakesTime) {
    // Reading PR through EXTI_GetITStatus advances the board's cycle count.
    sim::Cycles before = board.now();
    (void)EXTI_GetITStatus(EXTI_Line0);
    EXPECT_GT(board.now(), before);
}

}  // namespace
