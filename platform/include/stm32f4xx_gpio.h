// GPIO pin set-up and access.
#pragma once
#include "stm32f4xx.h"

// Each value is the field code written for a pin: two bits at 2 * pin in MODER, OSPEEDR and PUPDR,
// and one bit at the pin in OTYPER. For example, pin 12 as an output puts 1 in MODER bits 24 and
// 25.
typedef enum { GPIO_Mode_IN = 0, GPIO_Mode_OUT = 1, GPIO_Mode_AF = 2, GPIO_Mode_AN = 3 } GPIOMode_TypeDef;
typedef enum { GPIO_OType_PP = 0, GPIO_OType_OD = 1 } GPIOOType_TypeDef;
typedef enum { GPIO_Speed_2MHz = 0, GPIO_Speed_25MHz = 1, GPIO_Speed_50MHz = 2, GPIO_Speed_100MHz = 3 } GPIOSpeed_TypeDef;
typedef enum { GPIO_PuPd_NOPULL = 0, GPIO_PuPd_UP = 1, GPIO_PuPd_DOWN = 2 } GPIOPuPd_TypeDef;

typedef struct {
    uint32_t GPIO_Pin;
    GPIOMode_TypeDef GPIO_Mode;
    GPIOSpeed_TypeDef GPIO_Speed;
    GPIOOType_TypeDef GPIO_OType;
    GPIOPuPd_TypeDef GPIO_PuPd;
} GPIO_InitTypeDef;

// Pin n is bit n, so several pins can be ORed into one GPIO_Pin value.
#define GPIO_Pin_0 0x0001u
#define GPIO_Pin_1 0x0002u
#define GPIO_Pin_2 0x0004u
#define GPIO_Pin_3 0x0008u
#define GPIO_Pin_4 0x0010u
#define GPIO_Pin_5 0x0020u
#define GPIO_Pin_6 0x0040u
#define GPIO_Pin_7 0x0080u
#define GPIO_Pin_8 0x0100u
#define GPIO_Pin_9 0x0200u
#define GPIO_Pin_10 0x0400u
#define GPIO_Pin_11 0x0800u
#define GPIO_Pin_12 0x1000u
#define GPIO_Pin_13 0x2000u
#define GPIO_Pin_14 0x4000u
#define GPIO_Pin_15 0x8000u
#define GPIO_Pin_All 0xFFFFu

// Plain pin numbers rather than masks, for the calls that handle one pin.
#define GPIO_PinSource0 0u
#define GPIO_PinSource1 1u
#define GPIO_PinSource2 2u
#define GPIO_PinSource3 3u
#define GPIO_PinSource4 4u
#define GPIO_PinSource5 5u
#define GPIO_PinSource6 6u
#define GPIO_PinSource7 7u
#define GPIO_PinSource8 8u
#define GPIO_PinSource9 9u
#define GPIO_PinSource10 10u
#define GPIO_PinSource11 11u
#define GPIO_PinSource12 12u
#define GPIO_PinSource13 13u
#define GPIO_PinSource14 14u
#define GPIO_PinSource15 15u

// Four-bit alternate function numbers, the code placed in the pin's AFR field.
#define GPIO_AF_TIM1 0x01u
#define GPIO_AF_TIM3 0x02u
#define GPIO_AF_TIM8 0x03u
#define GPIO_AF_I2C1 0x04u
#define GPIO_AF_SPI3 0x06u

void GPIO_Init(GPIO_TypeDef* GPIOx, GPIO_InitTypeDef* GPIO_InitStruct);
void GPIO_StructInit(GPIO_InitTypeDef* GPIO_InitStruct);
void GPIO_PinAFConfig(GPIO_TypeDef* GPIOx, uint16_t GPIO_PinSource, uint8_t GPIO_AF);
uint8_t GPIO_ReadInputDataBit(GPIO_TypeDef* GPIOx, uint16_t GPIO_Pin);
void GPIO_SetBits(GPIO_TypeDef* GPIOx, uint16_t GPIO_Pin);
void GPIO_ResetBits(GPIO_TypeDef* GPIOx, uint16_t GPIO_Pin);
