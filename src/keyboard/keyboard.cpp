#include "keyboard.h"

#include "misc.h"
#include "platform_exclusive.h"
#include "stm32f4xx_exti.h"
#include "stm32f4xx_gpio.h"
#include "stm32f4xx_rcc.h"
#include "stm32f4xx_syscfg.h"

uint8_t keyboardPos;
uint8_t keyboardData[64];
uint8_t keyboardScanned;

volatile uint8_t keyboardFifoBuffer[KEYBOARD_FIFO_SIZE];
volatile uint8_t keyboardFifoBufferWrite;
volatile uint8_t keyboardFifoBufferRead;
volatile uint8_t keyboardFifoBufferSpace = KEYBOARD_FIFO_SIZE;

static_assert((KEYBOARD_FIFO_SIZE & (KEYBOARD_FIFO_SIZE - 1)) == 0, "the indexes wrap by masking");

static inline void keyboardGPIOInit(void) {
    RCC_AHB1PeriphClockCmd(RCC_AHB1Periph_GPIOA, ENABLE);
    GPIO_InitTypeDef gpio;
    GPIO_StructInit(&gpio);
    gpio.GPIO_Pin = GPIO_Pin_1 | GPIO_Pin_2;
    gpio.GPIO_Mode = GPIO_Mode_IN;
    gpio.GPIO_PuPd = GPIO_PuPd_UP;
    GPIO_Init(GPIOA, &gpio);
}

static inline void keyboardExtintInit(void) {
    RCC_APB2PeriphClockCmd(RCC_APB2Periph_SYSCFG, ENABLE);
    SYSCFG_EXTILineConfig(EXTI_PortSourceGPIOA, EXTI_PinSource2);

    EXTI_InitTypeDef exti;
    exti.EXTI_Line = EXTI_Line2;
    exti.EXTI_Mode = EXTI_Mode_Interrupt;
    exti.EXTI_Trigger = EXTI_Trigger_Rising;
    exti.EXTI_LineCmd = ENABLE;
    EXTI_Init(&exti);

    NVIC_InitTypeDef nvic;
    nvic.NVIC_IRQChannel = EXTI2_IRQn;
    nvic.NVIC_IRQChannelPreemptionPriority = 15;
    nvic.NVIC_IRQChannelSubPriority = 15;
    nvic.NVIC_IRQChannelCmd = ENABLE;
    NVIC_Init(&nvic);
}

static inline void keyboardReset(void) {
    // Only entries 0 to 7 are ever written, by data positions 1 to 8, so clearing these is enough.
    for (int i = 0; i < 8; ++i) keyboardData[i] = 0;
    keyboardPos = 0;
}

// In the interrupt: the only writer of the write index; the free-space count goes down.
static inline void keyboardFifoPut(uint8_t byte) {
    // The interrupt runs to completion before the main code resumes, so the reader never sees the
    // count, the slot and the write index half updated.
    if (keyboardFifoBufferSpace == 0) return;  // full: dropped
    keyboardFifoBufferSpace = uint8_t(keyboardFifoBufferSpace - 1);
    uint8_t w = keyboardFifoBufferWrite;
    keyboardFifoBuffer[w] = byte;
    keyboardFifoBufferWrite = uint8_t((w + 1) & (KEYBOARD_FIFO_SIZE - 1));
}

static inline void keyboardProcessScancode(uint8_t scancode) { keyboardFifoPut(scancode); }

void keyboardInit(void) {
    keyboardGPIOInit();
    keyboardExtintInit();
    keyboardReset();
}

uint8_t keyboardFifoGet(void) {
    // A received 0 byte cannot be told apart from an empty FIFO.
    if (keyboardFifoBufferSpace == KEYBOARD_FIFO_SIZE) return 0;
    uint8_t r = keyboardFifoBufferRead;
    uint8_t byte = keyboardFifoBuffer[r];
    keyboardFifoBufferRead = uint8_t((r + 1) & (KEYBOARD_FIFO_SIZE - 1));
    // The slot is read; only now may the interrupt have it back. The increase must not
    // lose a decrease the interrupt makes in between: exclusive access retries then.
    uint8_t space;
    do {
        // For example, space 60 is loaded, the interrupt queues a byte and leaves 59, the store of
        // 61 fails, and the retry loads 59 and stores 60.
        space = __LDREXB(&keyboardFifoBufferSpace);
    } while (__STREXB(uint8_t(space + 1), &keyboardFifoBufferSpace));
    return byte;
}

extern "C" void EXTI2_IRQHandler(void) {
    EXTI_ClearITPendingBit(EXTI_Line2);
    uint8_t bit = (GPIOA->IDR & GPIO_Pin_1) ? 1 : 0;
    switch (keyboardPos) {
    case 0:  // start bit
        if (bit) {
            keyboardReset();
            return;
        }
        break;
    case 9:  // parity: not checked
        break;
    case 10:  // stop bit
        // A low stop bit drops the whole frame, and the next edge is taken as a start bit again.
        if (!bit) {
            keyboardReset();
            return;
        }
        {
            uint8_t byte = keyboardScanned;
            // Bits arrive least significant first: data bits 0, 0, 1, 1, 1, 0, 0, 0 give 4 + 8 +
            // 16 = 0x1C.
            for (int i = 0; i < 8; ++i) byte = uint8_t(byte + (keyboardData[i] << i));
            keyboardProcessScancode(byte);
        }
        keyboardReset();
        keyboardScanned = 0;
        return;
    default:  // data bits 0 to 7
        keyboardData[keyboardPos - 1] = bit;
        break;
    }
    keyboardPos = uint8_t(keyboardPos + 1);
}
