/* Vector table, reset sequence and default handler. */
#include <stdint.h>

#include "platform_reg.h"
#include "system/stm32f4xx_it.h"
#include "system/system_stm32f4xx.h"

/* 512 words make the 2048-byte stack; pulStack's size and the initial stack pointer in slot 0 of
   the vector table both follow from this one value, so changing it moves both together. */
#define STACK_WORDS 512u

/* The only stack: 2048 bytes, 8-aligned, in its own section after .bss. */
__attribute__((section(".co_stack"), aligned(8))) uint32_t pulStack[STACK_WORDS];

/* Bounds of the initialised and zero-initialised data, from the link. */
extern uint32_t _sidata, _sdata, _edata, _sbss, _ebss;

/* Called once, at the end of the reset sequence, after .data and .bss are ready; its return value
   is not used. */
extern int main(void);
/* The real reset body; Reset_Handler below only aliases it, and slot 1 of the vector table holds
   Reset_Handler. */
void Default_Reset_Handler(void);
/* The shared body behind every weak handler alias in this file; it never returns. */
void Default_Handler(void);

/* Weak, so a strong Reset_Handler linked from another file replaces this alias and takes slot 1 of
   the table. */
void Reset_Handler(void) __attribute__((weak, alias("Default_Reset_Handler")));
/* Weak alias, so another module may define SysTick_Handler; the table's SysTick slot names
   Default_Handler directly, not this alias. */
void SysTick_Handler(void) __attribute__((weak, alias("Default_Handler")));

/* Declares each device handler as a weak alias of Default_Handler. A module that defines a
   C-linkage function of the same name replaces the alias at link time, as the audio codec's empty
   DMA1_Stream7_IRQHandler does. Any interrupt left undefined lands in Default_Handler's idle loop. */
#define DEVICE_HANDLER(name) void name(void) __attribute__((weak, alias("Default_Handler")));
/* The order of these declarations does not matter. Each name's vector position comes from where it
   stands in g_pfnVectors, whose 98 slots are 16 core entries plus device interrupts 0 to 81. */
DEVICE_HANDLER(WWDG_IRQHandler)
DEVICE_HANDLER(PVD_IRQHandler)
DEVICE_HANDLER(TAMP_STAMP_IRQHandler)
DEVICE_HANDLER(RTC_WKUP_IRQHandler)
DEVICE_HANDLER(FLASH_IRQHandler)
DEVICE_HANDLER(RCC_IRQHandler)
DEVICE_HANDLER(EXTI0_IRQHandler)
DEVICE_HANDLER(EXTI1_IRQHandler)
DEVICE_HANDLER(EXTI2_IRQHandler)
DEVICE_HANDLER(EXTI3_IRQHandler)
DEVICE_HANDLER(EXTI4_IRQHandler)
DEVICE_HANDLER(DMA1_Stream0_IRQHandler)
DEVICE_HANDLER(DMA1_Stream1_IRQHandler)
DEVICE_HANDLER(DMA1_Stream2_IRQHandler)
DEVICE_HANDLER(DMA1_Stream3_IRQHandler)
DEVICE_HANDLER(DMA1_Stream4_IRQHandler)
DEVICE_HANDLER(DMA1_Stream5_IRQHandler)
DEVICE_HANDLER(DMA1_Stream6_IRQHandler)
DEVICE_HANDLER(ADC_IRQHandler)
DEVICE_HANDLER(CAN1_TX_IRQHandler)
DEVICE_HANDLER(CAN1_RX0_IRQHandler)
DEVICE_HANDLER(CAN1_RX1_IRQHandler)
DEVICE_HANDLER(CAN1_SCE_IRQHandler)
DEVICE_HANDLER(EXTI9_5_IRQHandler)
DEVICE_HANDLER(TIM1_BRK_TIM9_IRQHandler)
DEVICE_HANDLER(TIM1_UP_TIM10_IRQHandler)
DEVICE_HANDLER(TIM1_TRG_COM_TIM11_IRQHandler)
DEVICE_HANDLER(TIM1_CC_IRQHandler)
DEVICE_HANDLER(TIM2_IRQHandler)
DEVICE_HANDLER(TIM3_IRQHandler)
DEVICE_HANDLER(TIM4_IRQHandler)
DEVICE_HANDLER(I2C1_EV_IRQHandler)
DEVICE_HANDLER(I2C1_ER_IRQHandler)
DEVICE_HANDLER(I2C2_EV_IRQHandler)
DEVICE_HANDLER(I2C2_ER_IRQHandler)
DEVICE_HANDLER(SPI1_IRQHandler)
DEVICE_HANDLER(SPI2_IRQHandler)
DEVICE_HANDLER(USART1_IRQHandler)
DEVICE_HANDLER(USART2_IRQHandler)
DEVICE_HANDLER(USART3_IRQHandler)
DEVICE_HANDLER(EXTI15_10_IRQHandler)
DEVICE_HANDLER(RTC_Alarm_IRQHandler)
DEVICE_HANDLER(OTG_FS_WKUP_IRQHandler)
DEVICE_HANDLER(TIM8_BRK_TIM12_IRQHandler)
DEVICE_HANDLER(TIM8_UP_TIM13_IRQHandler)
DEVICE_HANDLER(TIM8_TRG_COM_TIM14_IRQHandler)
DEVICE_HANDLER(TIM8_CC_IRQHandler)
DEVICE_HANDLER(DMA1_Stream7_IRQHandler)
DEVICE_HANDLER(FSMC_IRQHandler)
DEVICE_HANDLER(SDIO_IRQHandler)
DEVICE_HANDLER(TIM5_IRQHandler)
DEVICE_HANDLER(SPI3_IRQHandler)
DEVICE_HANDLER(UART4_IRQHandler)
DEVICE_HANDLER(UART5_IRQHandler)
DEVICE_HANDLER(TIM6_DAC_IRQHandler)
DEVICE_HANDLER(TIM7_IRQHandler)
DEVICE_HANDLER(DMA2_Stream0_IRQHandler)
DEVICE_HANDLER(DMA2_Stream1_IRQHandler)
DEVICE_HANDLER(DMA2_Stream2_IRQHandler)
DEVICE_HANDLER(DMA2_Stream3_IRQHandler)
DEVICE_HANDLER(DMA2_Stream4_IRQHandler)
DEVICE_HANDLER(ETH_IRQHandler)
DEVICE_HANDLER(ETH_WKUP_IRQHandler)
DEVICE_HANDLER(CAN2_TX_IRQHandler)
DEVICE_HANDLER(CAN2_RX0_IRQHandler)
DEVICE_HANDLER(CAN2_RX1_IRQHandler)
DEVICE_HANDLER(CAN2_SCE_IRQHandler)
DEVICE_HANDLER(OTG_FS_IRQHandler)
DEVICE_HANDLER(DMA2_Stream5_IRQHandler)
DEVICE_HANDLER(DMA2_Stream6_IRQHandler)
DEVICE_HANDLER(DMA2_Stream7_IRQHandler)
DEVICE_HANDLER(USART6_IRQHandler)
DEVICE_HANDLER(I2C3_EV_IRQHandler)
DEVICE_HANDLER(I2C3_ER_IRQHandler)
DEVICE_HANDLER(OTG_HS_EP1_OUT_IRQHandler)
DEVICE_HANDLER(OTG_HS_EP1_IN_IRQHandler)
DEVICE_HANDLER(OTG_HS_WKUP_IRQHandler)
DEVICE_HANDLER(OTG_HS_IRQHandler)
DEVICE_HANDLER(DCMI_IRQHandler)
DEVICE_HANDLER(CRYP_IRQHandler)
DEVICE_HANDLER(HASH_RNG_IRQHandler)
DEVICE_HANDLER(FPU_IRQHandler)

typedef void (*const vector_t)(void);

/* Slot 0, the initial stack pointer, is the stack's last word: the top word is never
   written, and the stack starts 4- but not 8-aligned. Exception entry realigns it to 8
   (STKALIGN); the thread runs 4-aligned, which the Cortex-M4's loads and stores accept. */
__attribute__((section(".isr_vector"), used)) vector_t g_pfnVectors[98] = {
    (vector_t)((uintptr_t)pulStack + sizeof(pulStack) - 4u),
    Reset_Handler,
    NMI_Handler,
    HardFault_Handler,
    MemManage_Handler,
    BusFault_Handler,
    UsageFault_Handler,
    0,
    0,
    0,
    0,
    SVC_Handler,
    DebugMon_Handler,
    0,
    PendSV_Handler,
    Default_Handler, /* SysTick: never started */
    WWDG_IRQHandler, /* 0 */
    PVD_IRQHandler, /* 1 */
    TAMP_STAMP_IRQHandler, /* 2 */
    RTC_WKUP_IRQHandler, /* 3 */
    FLASH_IRQHandler, /* 4 */
    RCC_IRQHandler, /* 5 */
    EXTI0_IRQHandler, /* 6 */
    EXTI1_IRQHandler, /* 7 */
    EXTI2_IRQHandler, /* 8 */
    EXTI3_IRQHandler, /* 9 */
    EXTI4_IRQHandler, /* 10 */
    DMA1_Stream0_IRQHandler, /* 11 */
    DMA1_Stream1_IRQHandler, /* 12 */
    DMA1_Stream2_IRQHandler, /* 13 */
    DMA1_Stream3_IRQHandler, /* 14 */
    DMA1_Stream4_IRQHandler, /* 15 */
    DMA1_Stream5_IRQHandler, /* 16 */
    DMA1_Stream6_IRQHandler, /* 17 */
    ADC_IRQHandler, /* 18 */
    CAN1_TX_IRQHandler, /* 19 */
    CAN1_RX0_IRQHandler, /* 20 */
    CAN1_RX1_IRQHandler, /* 21 */
    CAN1_SCE_IRQHandler, /* 22 */
    EXTI9_5_IRQHandler, /* 23 */
    TIM1_BRK_TIM9_IRQHandler, /* 24 */
    TIM1_UP_TIM10_IRQHandler, /* 25 */
    TIM1_TRG_COM_TIM11_IRQHandler, /* 26 */
    TIM1_CC_IRQHandler, /* 27 */
    TIM2_IRQHandler, /* 28 */
    TIM3_IRQHandler, /* 29 */
    TIM4_IRQHandler, /* 30 */
    I2C1_EV_IRQHandler, /* 31 */
    I2C1_ER_IRQHandler, /* 32 */
    I2C2_EV_IRQHandler, /* 33 */
    I2C2_ER_IRQHandler, /* 34 */
    SPI1_IRQHandler, /* 35 */
    SPI2_IRQHandler, /* 36 */
    USART1_IRQHandler, /* 37 */
    USART2_IRQHandler, /* 38 */
    USART3_IRQHandler, /* 39 */
    EXTI15_10_IRQHandler, /* 40 */
    RTC_Alarm_IRQHandler, /* 41 */
    OTG_FS_WKUP_IRQHandler, /* 42 */
    TIM8_BRK_TIM12_IRQHandler, /* 43 */
    TIM8_UP_TIM13_IRQHandler, /* 44 */
    TIM8_TRG_COM_TIM14_IRQHandler, /* 45 */
    TIM8_CC_IRQHandler, /* 46 */
    DMA1_Stream7_IRQHandler, /* 47 */
    FSMC_IRQHandler, /* 48 */
    SDIO_IRQHandler, /* 49 */
    TIM5_IRQHandler, /* 50 */
    SPI3_IRQHandler, /* 51 */
    UART4_IRQHandler, /* 52 */
    UART5_IRQHandler, /* 53 */
    TIM6_DAC_IRQHandler, /* 54 */
    TIM7_IRQHandler, /* 55 */
    DMA2_Stream0_IRQHandler, /* 56 */
    DMA2_Stream1_IRQHandler, /* 57 */
    DMA2_Stream2_IRQHandler, /* 58 */
    DMA2_Stream3_IRQHandler, /* 59 */
    DMA2_Stream4_IRQHandler, /* 60 */
    ETH_IRQHandler, /* 61 */
    ETH_WKUP_IRQHandler, /* 62 */
    CAN2_TX_IRQHandler, /* 63 */
    CAN2_RX0_IRQHandler, /* 64 */
    CAN2_RX1_IRQHandler, /* 65 */
    CAN2_SCE_IRQHandler, /* 66 */
    OTG_FS_IRQHandler, /* 67 */
    DMA2_Stream5_IRQHandler, /* 68 */
    DMA2_Stream6_IRQHandler, /* 69 */
    DMA2_Stream7_IRQHandler, /* 70 */
    USART6_IRQHandler, /* 71 */
    I2C3_EV_IRQHandler, /* 72 */
    I2C3_ER_IRQHandler, /* 73 */
    OTG_HS_EP1_OUT_IRQHandler, /* 74 */
    OTG_HS_EP1_IN_IRQHandler, /* 75 */
    OTG_HS_WKUP_IRQHandler, /* 76 */
    OTG_HS_IRQHandler, /* 77 */
    DCMI_IRQHandler, /* 78 */
    CRYP_IRQHandler, /* 79 */
    HASH_RNG_IRQHandler, /* 80 */
    FPU_IRQHandler, /* 81 */
};

/* Runs straight from reset on the stack given by slot 0. Globals hold nothing usable until the
   copy and the zeroing below are done, so SystemInit and main must come after them. */
void Default_Reset_Handler(void) {
    /* Word pointers, so both loops step 4 bytes at a time between the linker's bounds. */
    uint32_t *pulSrc, *pulDest;

    /* Load .data from flash. */
    pulSrc = &_sidata;
    /* Copies the flash image of .data into RAM word by word. For example, a 12-byte .data takes
       three passes; if _sdata equals _edata, nothing is copied. */
    for (pulDest = &_sdata; pulDest < &_edata;) *(pulDest++) = *(pulSrc++);

    /* Zero .bss. */
    pulDest = &_sbss;
/* A goto loop that behaves like a while loop: it zeroes from _sbss up to _ebss, and an empty .bss
   skips it at once. */
zero_loop:
    if (pulDest < &_ebss) {
        *(pulDest++) = 0;
        /* Goes back to retest the bound after each word is zeroed. */
        goto zero_loop;
    }

    /* Called only once .data and .bss are set, so any globals it touches already hold their start
       values. */
    SystemInit();
    /* Done before main, so every floating-point instruction in main runs after it. */
    PLATFORM_ENABLE_FPU();
    /* Reached with the stack from slot 0, initialised data and zeroed .bss. */
    main();
}

/* Also sits directly in the SysTick slot. An interrupt with no handler of its own parks the core
   here instead of running on. */
void Default_Handler(void) {
    /* Loops for good; the core leaves only by reset or by a higher-priority exception. */
    for (;;) PLATFORM_IDLE();
}
