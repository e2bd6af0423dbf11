/*
 * Pin set-up and access for one GPIO port. GPIO_Init applies one mode, speed, output type and pull
 * to every pin in the mask, and GPIO_PinAFConfig chooses a single pin's alternate function, which
 * GPIO_Init never writes, so an alternate-function pin needs both calls. Reads go through IDR and
 * writes through BSRR.
 */
#include "stm32f4xx_gpio.h"

void GPIO_Init(GPIO_TypeDef* GPIOx, GPIO_InitTypeDef* init) {
    for (uint32_t pin = 0; pin < 16; ++pin) {
        if (!(init->GPIO_Pin & (1u << pin))) continue;
        uint32_t two = 2 * pin;
        GPIOx->MODER &= ~(3u << two);
        GPIOx->MODER |= uint32_t(init->GPIO_Mode) << two;
        // Speed and output type are written only for output and alternate-function pins; other
        // pins keep their earlier values.
        if (init->GPIO_Mode == GPIO_Mode_OUT || init->GPIO_Mode == GPIO_Mode_AF) {
            GPIOx->OSPEEDR &= ~(3u << two);
            GPIOx->OSPEEDR |= uint32_t(init->GPIO_Speed) << two;
            GPIOx->OTYPER &= ~(1u << pin);
            GPIOx->OTYPER |= uint32_t(init->GPIO_OType) << pin;
        }
        GPIOx->PUPDR &= ~(3u << two);
        GPIOx->PUPDR |= uint32_t(init->GPIO_PuPd) << two;
    }
}

void GPIO_StructInit(GPIO_InitTypeDef* init) {
    init->GPIO_Pin = GPIO_Pin_All;
    init->GPIO_Mode = GPIO_Mode_IN;
    init->GPIO_Speed = GPIO_Speed_2MHz;
    init->GPIO_OType = GPIO_OType_PP;
    init->GPIO_PuPd = GPIO_PuPd_NOPULL;
}

void GPIO_PinAFConfig(GPIO_TypeDef* GPIOx, uint16_t source, uint8_t af) {
    // Eight pins per AFR word, four bits each: pin 10 goes to AFR[1] at shift 8.
    uint32_t shift = 4u * (source & 7u);
    reg32& afr = GPIOx->AFR[source >> 3];
    afr = (afr & ~(0xFu << shift)) | (uint32_t(af & 0xFu) << shift);
}

uint8_t GPIO_ReadInputDataBit(GPIO_TypeDef* GPIOx, uint16_t pin) { return (GPIOx->IDR & pin) ? 1 : 0; }
// The low half of BSRR sets pins and the high half resets them, so other pins need no
// read-modify-write.
void GPIO_SetBits(GPIO_TypeDef* GPIOx, uint16_t pin) { GPIOx->BSRR = pin; }
void GPIO_ResetBits(GPIO_TypeDef* GPIOx, uint16_t pin) { GPIOx->BSRR = uint32_t(pin) << 16; }
