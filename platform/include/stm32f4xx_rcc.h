// Peripheral clock enables and resets.
#pragma once
#include "stm32f4xx.h"

// Each mask is the peripheral's bit in AHB1ENR, so masks of one bus can be ORed into a single
// call; DMA1 and DMA2 are bits 21 and 22.
#define RCC_AHB1Periph_GPIOA 0x00000001u
#define RCC_AHB1Periph_GPIOB 0x00000002u
#define RCC_AHB1Periph_GPIOC 0x00000004u
#define RCC_AHB1Periph_GPIOD 0x00000008u
#define RCC_AHB1Periph_GPIOE 0x00000010u
#define RCC_AHB1Periph_DMA1 0x00200000u
#define RCC_AHB1Periph_DMA2 0x00400000u

// Bits of APB1ENR and APB1RSTR, which share one layout; PWR is bit 28.
#define RCC_APB1Periph_TIM3 0x00000002u
#define RCC_APB1Periph_SPI3 0x00008000u
#define RCC_APB1Periph_I2C1 0x00200000u
#define RCC_APB1Periph_PWR 0x10000000u

// Bits of APB2ENR; SYSCFG is bit 14.
#define RCC_APB2Periph_TIM1 0x00000001u
#define RCC_APB2Periph_TIM8 0x00000002u
#define RCC_APB2Periph_SYSCFG 0x00004000u

void RCC_AHB1PeriphClockCmd(uint32_t RCC_AHB1Periph, FunctionalState NewState);
void RCC_APB1PeriphClockCmd(uint32_t RCC_APB1Periph, FunctionalState NewState);
void RCC_APB2PeriphClockCmd(uint32_t RCC_APB2Periph, FunctionalState NewState);
void RCC_APB1PeriphResetCmd(uint32_t RCC_APB1Periph, FunctionalState NewState);

// Bus clock frequencies in Hz as the registers set them (crystal 8 MHz, internal 16 MHz).
typedef struct {
    uint32_t SYSCLK_Frequency;
    uint32_t HCLK_Frequency;
    uint32_t PCLK1_Frequency;
    uint32_t PCLK2_Frequency;
} RCC_ClocksTypeDef;

void RCC_GetClocksFreq(RCC_ClocksTypeDef* RCC_Clocks);
