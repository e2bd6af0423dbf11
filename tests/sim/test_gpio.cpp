// GPIO ports on the board model, set up through the platform's driver operations.
#include <gtest/gtest.h>

#include <vector>

#include "board/board.h"
#include "core/gpio.h"
#include "stm32f4xx_gpio.h"
#include "stm32f4xx_rcc.h"

TEST(Gpio, InitSetsModeTypeSpeedAndPullOfTheChosenPinsOnly) {
    sim::Board board;
    RCC_AHB1PeriphClockCmd(RCC_AHB1Periph_GPIOE, ENABLE);
    // Pins 0 and 7 use bits 0–1 and 14–15 of the two-bit-per-pin registers. So mode OUT (01),
    // speed 25 MHz (01) and pull-up (01) each give 0x4001, and open drain sets bits 0 and 7 of
    // OTYPER, giving 0x81.
    GPIO_InitTypeDef init = {GPIO_Pin_0 | GPIO_Pin_7, GPIO_Mode_OUT, GPIO_Speed_25MHz, GPIO_OType_OD, GPIO_PuPd_UP};
    GPIO_Init(GPIOE, &init);
    EXPECT_EQ(GPIOE->MODER, 0x00004001u);
    EXPECT_EQ(GPIOE->OSPEEDR, 0x00004001u);
    EXPECT_EQ(GPIOE->OTYPER, 0x00000081u);
    EXPECT_EQ(GPIOE->PUPDR, 0x00004001u);
    EXPECT_NE(RCC->AHB1ENR & RCC_AHB1Periph_GPIOE, 0u);

    // An input keeps the speed and type it had.
    GPIO_InitTypeDef in = {GPIO_Pin_7, GPIO_Mode_IN, GPIO_Speed_100MHz, GPIO_OType_PP, GPIO_PuPd_DOWN};
    GPIO_Init(GPIOE, &in);
    // As an input, pin 7's mode field goes to 00, which leaves 0x1. Pull-down (10) in bits 14–15
    // gives 0x8001.
    EXPECT_EQ(GPIOE->MODER, 0x00000001u);
    EXPECT_EQ(GPIOE->OSPEEDR, 0x00004001u);
    EXPECT_EQ(GPIOE->PUPDR, 0x00008001u);
}

TEST(Gpio, SetAndResetRegisterChangesOnlyTheNamedBitsAndSetWins) {
    sim::Board board;
    GPIOB->ODR = 0x00F0;
    // The low half of BSRR sets pins and the high half resets them. From 0xF0, setting bit 0 and
    // clearing bit 4 gives 0xE1.
    GPIOB->BSRR = 0x0001u | (0x0010u << 16);
    EXPECT_EQ(GPIOB->ODR, 0x00E1u);
    GPIOB->BSRR = 0x0002u | (0x0002u << 16);  // both for one pin: set wins
    EXPECT_EQ(GPIOB->ODR, 0x00E3u);
    GPIO_ResetBits(GPIOB, GPIO_Pin_0 | GPIO_Pin_1);
    GPIO_SetBits(GPIOB, GPIO_Pin_15);
    // Clearing bits 0 and 1 of 0xE3 leaves 0xE0, and setting pin 15 gives 0x80E0.
    EXPECT_EQ(GPIOB->ODR, 0x80E0u);
    EXPECT_EQ(GPIOB->BSRR, 0u);  // write-only
}

TEST(Gpio, PinLevelsFollowModeOutputPullAndDevices) {
    sim::Board board;
    sim::Gpio& a = board.gpio('A');
    std::vector<std::pair<sim::Cycles, uint16_t>> seen;
    a.listen([&](sim::Cycles t, uint16_t, uint16_t now) { seen.push_back({t, now}); });

    GPIO_InitTypeDef in = {GPIO_Pin_1 | GPIO_Pin_2, GPIO_Mode_IN, GPIO_Speed_2MHz, GPIO_OType_PP, GPIO_PuPd_UP};
    GPIO_Init(GPIOA, &in);
    EXPECT_EQ(GPIO_ReadInputDataBit(GPIOA, GPIO_Pin_1), 1);  // pulled up
    // Drops the changes made during set-up, so only the three later changes are counted.
    seen.clear();
    // Runs 100 cycles first so that the drive is stamped at cycle 100.
    board.runFor(100);
    // Driving pin 1 low overrides its pull-up. Releasing it lets the pull-up bring the level back
    // to 1.
    a.drive(1, false);
    EXPECT_EQ(GPIO_ReadInputDataBit(GPIOA, GPIO_Pin_1), 0);
    a.release(1);
    EXPECT_EQ(GPIO_ReadInputDataBit(GPIOA, GPIO_Pin_1), 1);

    GPIO_InitTypeDef af = {GPIO_Pin_8, GPIO_Mode_AF, GPIO_Speed_100MHz, GPIO_OType_PP, GPIO_PuPd_NOPULL};
    GPIO_Init(GPIOA, &af);
    GPIO_PinAFConfig(GPIOA, GPIO_PinSource8, GPIO_AF_TIM1);
    EXPECT_EQ(a.alternateFunction(8), GPIO_AF_TIM1);
    // AFR[1] holds pins 8 to 15, four bits each, with pin 8 in bits 0 to 3.
    EXPECT_EQ(GPIOA->AFR[1] & 0xF, GPIO_AF_TIM1);
    EXPECT_FALSE(a.level(8));
    a.setAlternateLevel(8, true);
    EXPECT_TRUE(a.level(8));
    GPIOA->ODR = 0;  // the output register does not drive an alternate-function pin
    EXPECT_TRUE(a.level(8));

    // The drive, the release and the alternate level, each at its time.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].first, 100u);
    EXPECT_EQ(seen[0].second & 0x2, 0);
    EXPECT_EQ(seen[1].second & 0x2, 0x2);
    EXPECT_EQ(seen[2].second & 0x100, 0x100);
}
