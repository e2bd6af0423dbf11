// The timers through their registers and the platform's timer operations.
#include <gtest/gtest.h>

#include <vector>

#include "board/board.h"
#include "core/gpio.h"
#include "core/nvic.h"
#include "core/tim.h"
#include "stm32f4xx.h"
#include "stm32f4xx_gpio.h"
#include "stm32f4xx_tim.h"
#include "system/system_stm32f4xx.h"

namespace {

// Each test builds a fresh board, and SetUp runs SystemInit before the test body, so the clocks
// are set before any timer is programmed.
class Timers : public ::testing::Test {
protected:
    void SetUp() override { SystemInit(); }  // TIM1/TIM8 count at 168 MHz, TIM3 at 84 MHz

    // TIM_TimeBaseInit forces an update event, which loads the prescaler at once, sets UIF and
    // zeroes the counter. The counter then steps once per prescaler + 1 timer clocks and wraps
    // after period + 1 steps.
    void timeBase(TIM_TypeDef* t, uint16_t prescaler, uint32_t period) {
        TIM_TimeBaseInitTypeDef tb;
        TIM_TimeBaseStructInit(&tb);
        tb.TIM_Prescaler = prescaler;
        tb.TIM_Period = period;
        TIM_TimeBaseInit(t, &tb);
    }

    sim::Board board;
};

TEST_F(Timers, TimeBaseSetUpForcesAnUpdateThatSetsTheFlag) {
    TIM3->PSC = 7;  // a value still in the prescaler's shadow
    timeBase(TIM3, 105, 13344);
    EXPECT_EQ(TIM3->SR & TIM_SR_UIF, TIM_SR_UIF);
    EXPECT_EQ(TIM3->CNT, 0u);
    // The interrupt runs as soon as it is enabled.
    NVIC->ISER[0] = 1u << TIM3_IRQn;
    // UIF is still set from the forced update, so enabling the interrupt makes the line pending
    // without the timer running.
    TIM_ITConfig(TIM3, TIM_IT_Update, ENABLE);
    EXPECT_TRUE(board.nvic().isPending(TIM3_IRQn));
    // The new prescaler took effect at once: one count per 106 timer clocks (212 cycles).
    TIM_Cmd(TIM3, ENABLE);
    sim::Cycles t0 = board.now();
    // Ten counts take 10 × 212 = 2120 cycles; the extra 5 stays short of the eleventh count at
    // 2332.
    board.runUntil(t0 + 212 * 10 + 5);
    EXPECT_EQ(TIM3->CNT, 10u);
}

TEST_F(Timers, StatusWritesClearOnlyTheBitsWrittenAsZero) {
    // UG, CC1G, CC2G and CC4G set bits 0, 1, 2 and 4, so the flags read 0x1 + 0x2 + 0x4 + 0x10 =
    // 0x17.
    TIM1->EGR = TIM_EGR_UG | TIM_EGR_CC1G | TIM_EGR_CC2G | TIM_EGR_CC4G;
    EXPECT_EQ(TIM1->SR & 0x1F, 0x17u);
    // A written zero clears a flag and a written one leaves it. 0xFFFB has only bit 2 at zero, so
    // 0x17 becomes 0x13.
    TIM1->SR = 0xFFFB;
    EXPECT_EQ(TIM1->SR & 0x1F, 0x13u);
    TIM_ClearITPendingBit(TIM1, TIM_IT_Update);
    EXPECT_EQ(TIM1->SR & 0x1F, 0x12u);
}

TEST_F(Timers, UpdatesAndComparesRaiseFlagsAndLinesAtTheirCounts) {
    // Prescaler 0 gives one count per board cycle. The compare hits 50 cycles in, and the update
    // comes when 999 wraps, 1000 cycles in.
    timeBase(TIM1, 0, 999);
    // Drops the UIF left by the forced update, so the UIF checked later must come from the wrap.
    TIM1->SR = 0;
    TIM_OCInitTypeDef oc;
    TIM_OCStructInit(&oc);
    oc.TIM_Pulse = 50;
    TIM_OC2Init(TIM1, &oc);  // frozen: only the flag
    TIM_ITConfig(TIM1, TIM_IT_CC2 | TIM_IT_Update, ENABLE);
    TIM_Cmd(TIM1, ENABLE);
    sim::Cycles t0 = board.now();
    board.runUntil(t0 + 49);
    EXPECT_FALSE(TIM1->SR & TIM_SR_CC2IF);
    board.runUntil(t0 + 50);
    EXPECT_TRUE(TIM1->SR & TIM_SR_CC2IF);
    EXPECT_TRUE(board.nvic().isPending(TIM1_CC_IRQn));
    EXPECT_FALSE(TIM1->SR & TIM_SR_UIF);
    board.runUntil(t0 + 1000);
    EXPECT_TRUE(TIM1->SR & TIM_SR_UIF);
    EXPECT_TRUE(board.nvic().isPending(TIM1_UP_TIM10_IRQn));
    EXPECT_LT(TIM1->CNT, 10u);
}

// PWM modes and the output stage on PA8 (TIM1 channel 1) and PC6 (TIM3 channel 1).
TEST_F(Timers, PwmOutputsFollowModePolarityAndMainOutputEnable) {
    GPIO_InitTypeDef pin;
    GPIO_StructInit(&pin);
    pin.GPIO_Pin = GPIO_Pin_8;
    pin.GPIO_Mode = GPIO_Mode_AF;
    GPIO_Init(GPIOA, &pin);
    GPIO_PinAFConfig(GPIOA, GPIO_PinSource8, GPIO_AF_TIM1);
    std::vector<std::pair<sim::Cycles, bool>> edges;
    board.gpio('A').listen([&](sim::Cycles t, uint16_t o, uint16_t n) {
        if ((o ^ n) & 0x100) edges.push_back({t, bool(n & 0x100)});
    });

    // PWM1 keeps the reference high below count 30, and low polarity inverts it. The pin is
    // therefore low for counts 0 to 29 and high for 30 to 99.
    timeBase(TIM1, 0, 99);
    TIM_OCInitTypeDef oc;
    TIM_OCStructInit(&oc);
    oc.TIM_OCMode = TIM_OCMode_PWM1;
    oc.TIM_OutputState = TIM_OutputState_Enable;
    oc.TIM_Pulse = 30;
    oc.TIM_OCPolarity = TIM_OCPolarity_Low;
    oc.TIM_OCIdleState = TIM_OCIdleState_Set;
    TIM_OC1Init(TIM1, &oc);
    TIM_BDTRInitTypeDef bdtr = {TIM_OSSRState_Enable, TIM_OSSIState_Enable, TIM_LOCKLevel_OFF, 0,
                                TIM_Break_Disable, TIM_BreakPolarity_High, TIM_AutomaticOutput_Disable};
    TIM_BDTRConfig(TIM1, &bdtr);
    EXPECT_TRUE(board.gpio('A').level(8)) << "without main output enable the pin idles at its idle state";
    TIM_CtrlPWMOutputs(TIM1, ENABLE);
    EXPECT_FALSE(board.gpio('A').level(8)) << "count 0 < 30: reference high, polarity low";
    // Drops the edges caused by turning on main output.
    edges.clear();
    sim::Cycles t0 = board.now();
    TIM_Cmd(TIM1, ENABLE);
    board.runUntil(t0 + 220);
    // The pin rises at count 30 and falls at each wrap, once every 100 cycles. The next rise, at
    // 230, falls outside the run.
    ASSERT_EQ(edges.size(), 4u);
    EXPECT_EQ(edges[0], std::make_pair(t0 + 30, true));
    EXPECT_EQ(edges[1], std::make_pair(t0 + 100, false));
    EXPECT_EQ(edges[2], std::make_pair(t0 + 130, true));
    EXPECT_EQ(edges[3], std::make_pair(t0 + 200, false));

    // The pin shows the timer only while it selects the timer's alternate function.
    GPIO_PinAFConfig(GPIOA, GPIO_PinSource8, GPIO_AF_TIM3);
    EXPECT_FALSE(board.gpio('A').level(8));
    // Cycle 250 is count 50, where TIM1 would drive the pin high.
    board.runUntil(t0 + 250);
    EXPECT_FALSE(board.gpio('A').level(8)) << "not driven at count 50";
    GPIO_PinAFConfig(GPIOA, GPIO_PinSource8, GPIO_AF_TIM1);
    EXPECT_TRUE(board.gpio('A').level(8));

    // PWM 2 inverts the reference: high from the compare value on.
    oc.TIM_OCMode = TIM_OCMode_PWM2;
    oc.TIM_OCPolarity = TIM_OCPolarity_High;
    TIM_OC1Init(TIM1, &oc);
    // Writing the counter re-evaluates the output at once. Under PWM2, count 10 is below 30 and
    // gives low, while 40 gives high.
    TIM1->CNT = 10;
    EXPECT_FALSE(board.gpio('A').level(8));
    TIM1->CNT = 40;
    EXPECT_TRUE(board.gpio('A').level(8));
}

TEST_F(Timers, TriggerOutputStartsASlaveInTriggerMode) {
    // TIM1's channel-4 reference as TRGO starts TIM8 (ITR0) at its rising edge.
    timeBase(TIM1, 0, 999);
    TIM_OCInitTypeDef oc;
    TIM_OCStructInit(&oc);
    // The channel-4 reference stays low below count 300 and rises at 300, which is 300 cycles
    // after TIM1 starts.
    oc.TIM_OCMode = TIM_OCMode_PWM2;
    oc.TIM_OutputState = TIM_OutputState_Enable;
    oc.TIM_Pulse = 300;
    TIM_OC4Init(TIM1, &oc);
    TIM_SelectOutputTrigger(TIM1, TIM_TRGOSource_OC4Ref);
    timeBase(TIM8, 0, 12);
    TIM_SelectInputTrigger(TIM8, TIM_TS_ITR0);
    TIM_SelectSlaveMode(TIM8, TIM_SlaveMode_Trigger);
    // Clears the UIF from TIM8's forced update. The later UIF must then come from counting: period
    // 12 gives 13 clocks after the trigger.
    TIM8->SR = 0;
    sim::Cycles t0 = board.now();
    TIM_Cmd(TIM1, ENABLE);
    board.runUntil(t0 + 299);
    EXPECT_FALSE(TIM8->CR1 & TIM_CR1_CEN);
    board.runUntil(t0 + 300);
    EXPECT_TRUE(TIM8->CR1 & TIM_CR1_CEN);
    EXPECT_TRUE(TIM8->SR & TIM_SR_TIF);
    EXPECT_FALSE(TIM8->SR & TIM_SR_UIF);
    board.runUntil(t0 + 313);
    EXPECT_TRUE(TIM8->SR & TIM_SR_UIF) << "the first update 13 clocks after the start";

    // TIM3's update as TRGO reaches TIM1's ITR2.
    TIM_Cmd(TIM1, DISABLE);
    TIM_SelectInputTrigger(TIM1, TIM_TS_ITR2);
    TIM_SelectSlaveMode(TIM1, TIM_SlaveMode_Trigger);
    timeBase(TIM3, 0, 99);
    TIM_SelectOutputTrigger(TIM3, TIM_TRGOSource_Update);
    TIM_Cmd(TIM3, ENABLE);
    // TIM3 runs at half the board rate, so its 100 counts take 200 cycles, and runFor(201) covers
    // its first update.
    board.runFor(201);
    EXPECT_TRUE(TIM1->CR1 & TIM_CR1_CEN);
}

}  // namespace
