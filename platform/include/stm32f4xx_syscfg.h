// System configuration controller: which GPIO port drives each external interrupt line.
#pragma once
#include "stm32f4xx.h"

#define EXTI_PortSourceGPIOA 0x00u
#define EXTI_PortSourceGPIOB 0x01u
#define EXTI_PortSourceGPIOC 0x02u
#define EXTI_PortSourceGPIOD 0x03u
#define EXTI_PortSourceGPIOE 0x04u
#define EXTI_PortSourceGPIOF 0x05u
#define EXTI_PortSourceGPIOG 0x06u
#define EXTI_PortSourceGPIOH 0x07u
#define EXTI_PortSourceGPIOI 0x08u

#define EXTI_PinSource0 0x00u
#define EXTI_PinSource1 0x01u
#define EXTI_PinSource2 0x02u
#define EXTI_PinSource3 0x03u
#define EXTI_PinSource4 0x04u
#define EXTI_PinSource5 0x05u
#define EXTI_PinSource6 0x06u
#define EXTI_PinSource7 0x07u
#define EXTI_PinSource8 0x08u
#define EXTI_PinSource9 0x09u
#define EXTI_PinSource10 0x0Au
#define EXTI_PinSource11 0x0Bu
#define EXTI_PinSource12 0x0Cu
#define EXTI_PinSource13 0x0Du
#define EXTI_PinSource14 0x0Eu
#define EXTI_PinSource15 0x0Fu

// Routes pin `EXTI_PinSourcex` of port `EXTI_PortSourceGPIOx` to the external interrupt
// line of the same number. The SYSCFG clock must be on.
void SYSCFG_EXTILineConfig(uint8_t EXTI_PortSourceGPIOx, uint8_t EXTI_PinSourcex);
