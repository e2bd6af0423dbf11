// Register map of the STM32F407 peripherals the firmware uses: structures laid out as the
// chip's registers, base addresses, interrupt numbers. Bit fields are in stm32f4xx_bits.h.
#pragma once
#include <stddef.h>
#include <stdint.h>
#include "platform_reg.h"
#include "stm32f4xx_bits.h"

// Negative values are the core's exceptions, numbered as the exception number minus 16. From 0 on
// they are device interrupts, each the bit IRQn mod 32 of NVIC word IRQn / 32: EXTI0_IRQn 6 is bit
// 6 of ISER[0], and HASH_RNG_IRQn 80 is bit 16 of ISER[2]. The numbers skipped below zero are
// reserved exception slots.
typedef enum IRQn {
    NonMaskableInt_IRQn = -14,
    HardFault_IRQn = -13,
    MemoryManagement_IRQn = -12,
    BusFault_IRQn = -11,
    UsageFault_IRQn = -10,
    SVCall_IRQn = -5,
    DebugMonitor_IRQn = -4,
    PendSV_IRQn = -2,
    SysTick_IRQn = -1,
    WWDG_IRQn = 0,
    PVD_IRQn = 1,
    TAMP_STAMP_IRQn = 2,
    RTC_WKUP_IRQn = 3,
    FLASH_IRQn = 4,
    RCC_IRQn = 5,
    EXTI0_IRQn = 6,
    EXTI1_IRQn = 7,
    EXTI2_IRQn = 8,
    EXTI3_IRQn = 9,
    EXTI4_IRQn = 10,
    DMA1_Stream0_IRQn = 11,
    DMA1_Stream1_IRQn = 12,
    DMA1_Stream2_IRQn = 13,
    DMA1_Stream3_IRQn = 14,
    DMA1_Stream4_IRQn = 15,
    DMA1_Stream5_IRQn = 16,
    DMA1_Stream6_IRQn = 17,
    ADC_IRQn = 18,
    CAN1_TX_IRQn = 19,
    CAN1_RX0_IRQn = 20,
    CAN1_RX1_IRQn = 21,
    CAN1_SCE_IRQn = 22,
    EXTI9_5_IRQn = 23,
    TIM1_BRK_TIM9_IRQn = 24,
    TIM1_UP_TIM10_IRQn = 25,
    TIM1_TRG_COM_TIM11_IRQn = 26,
    TIM1_CC_IRQn = 27,
    TIM2_IRQn = 28,
    TIM3_IRQn = 29,
    TIM4_IRQn = 30,
    I2C1_EV_IRQn = 31,
    I2C1_ER_IRQn = 32,
    I2C2_EV_IRQn = 33,
    I2C2_ER_IRQn = 34,
    SPI1_IRQn = 35,
    SPI2_IRQn = 36,
    USART1_IRQn = 37,
    USART2_IRQn = 38,
    USART3_IRQn = 39,
    EXTI15_10_IRQn = 40,
    RTC_Alarm_IRQn = 41,
    OTG_FS_WKUP_IRQn = 42,
    TIM8_BRK_TIM12_IRQn = 43,
    TIM8_UP_TIM13_IRQn = 44,
    TIM8_TRG_COM_TIM14_IRQn = 45,
    TIM8_CC_IRQn = 46,
    DMA1_Stream7_IRQn = 47,
    FSMC_IRQn = 48,
    SDIO_IRQn = 49,
    TIM5_IRQn = 50,
    SPI3_IRQn = 51,
    UART4_IRQn = 52,
    UART5_IRQn = 53,
    TIM6_DAC_IRQn = 54,
    TIM7_IRQn = 55,
    DMA2_Stream0_IRQn = 56,
    DMA2_Stream1_IRQn = 57,
    DMA2_Stream2_IRQn = 58,
    DMA2_Stream3_IRQn = 59,
    DMA2_Stream4_IRQn = 60,
    ETH_IRQn = 61,
    ETH_WKUP_IRQn = 62,
    CAN2_TX_IRQn = 63,
    CAN2_RX0_IRQn = 64,
    CAN2_RX1_IRQn = 65,
    CAN2_SCE_IRQn = 66,
    OTG_FS_IRQn = 67,
    DMA2_Stream5_IRQn = 68,
    DMA2_Stream6_IRQn = 69,
    DMA2_Stream7_IRQn = 70,
    USART6_IRQn = 71,
    I2C3_EV_IRQn = 72,
    I2C3_ER_IRQn = 73,
    OTG_HS_EP1_OUT_IRQn = 74,
    OTG_HS_EP1_IN_IRQn = 75,
    OTG_HS_WKUP_IRQn = 76,
    OTG_HS_IRQn = 77,
    DCMI_IRQn = 78,
    CRYP_IRQn = 79,
    HASH_RNG_IRQn = 80,
    FPU_IRQn = 81,
} IRQn_Type;

// One past FPU_IRQn, so the device interrupts take 82 bits, held in the first three of the eight
// ISER, ICER and similar words.
#define PLATFORM_DEVICE_IRQ_COUNT 82

typedef enum { DISABLE = 0, ENABLE = !DISABLE } FunctionalState;
typedef enum { RESET = 0, SET = !RESET } FlagStatus, ITStatus;
typedef enum { ERROR = 0, SUCCESS = !ERROR } ErrorStatus;

// Sets `bits` of a register for ENABLE, clears them for DISABLE (one read-modify-write).
inline void platformSetBits(reg32& reg, uint32_t bits, FunctionalState state) {
    // Any state other than DISABLE sets the bits, so a nonzero value that is not ENABLE still
    // enables. On the host each compound assignment is one read and one write through the board
    // model.
    if (state != DISABLE)
        reg |= bits;
    else
        reg &= ~bits;
}

// Fields follow the chip's register order at four bytes each, and the RESERVED words fill the
// address gaps: the twelve words before AHB1ENR put it at 0x30, and the sixteen before APB1ENR put
// it at 0x40.
typedef struct {
    reg32 CR, PLLCFGR, CFGR, CIR, AHB1RSTR, AHB2RSTR, AHB3RSTR, RESERVED0;
    reg32 APB1RSTR, APB2RSTR, RESERVED1[2];
    reg32 AHB1ENR, AHB2ENR, AHB3ENR, RESERVED2;
    reg32 APB1ENR, APB2ENR, RESERVED3[2];
    reg32 AHB1LPENR, AHB2LPENR, AHB3LPENR, RESERVED4;
    reg32 APB1LPENR, APB2LPENR, RESERVED5[2];
    reg32 BDCR, CSR, RESERVED6[2];
    reg32 SSCGR, PLLI2SCFGR;
} RCC_TypeDef;

// AFR[0] holds the alternate function of pins 0 to 7 and AFR[1] that of pins 8 to 15, four bits
// per pin. BSRR sets pins through its low half and clears them through its high half in a single
// write.
typedef struct {
    reg32 MODER, OTYPER, OSPEEDR, PUPDR, IDR, ODR, BSRR, LCKR;
    reg32 AFR[2];
} GPIO_TypeDef;

typedef struct {
    reg32 MEMRMP, PMC;
    reg32 EXTICR[4];
    reg32 RESERVED[2];
    reg32 CMPCR;
} SYSCFG_TypeDef;

typedef struct {
    reg32 IMR, EMR, RTSR, FTSR, SWIER, PR;
} EXTI_TypeDef;

// CCR1 comes after the thirteen registers CR1 to RCR, at 13 * 4 = 0x34.
typedef struct {
    reg32 CR1, CR2, SMCR, DIER, SR, EGR, CCMR1, CCMR2, CCER, CNT, PSC, ARR, RCR;
    reg32 CCR1, CCR2, CCR3, CCR4, BDTR, DCR, DMAR, OR;
} TIM_TypeDef;

// LISR and HISR report the flags of streams 0 to 3 and 4 to 7; writing 1 to the matching bit of
// LIFCR or HIFCR clears a flag.
typedef struct {
    reg32 LISR, HISR, LIFCR, HIFCR;
} DMA_TypeDef;

// Six words, 0x18 bytes, per stream, matching the stride DMA_STREAM_BASE uses.
typedef struct {
    reg32 CR, NDTR, PAR, M0AR, M1AR, FCR;
} DMA_Stream_TypeDef;

typedef struct {
    reg32 CR1, CR2, OAR1, OAR2, DR, SR1, SR2, CCR, TRISE, FLTR;
} I2C_TypeDef;

typedef struct {
    reg32 CR1, CR2, SR, DR, CRCPR, RXCRCR, TXCRCR, I2SCFGR, I2SPR;
} SPI_TypeDef;

typedef struct {
    reg32 CR, CSR;
} PWR_TypeDef;

typedef struct {
    reg32 ACR, KEYR, OPTKEYR, SR, CR, OPTCR;
} FLASH_TypeDef;

// Each reserved array pads its group of eight words to 0x80 bytes, so ICER starts at 0x80 and IABR
// at 0x200. IABR's 0x100-byte slot puts the priority bytes at 0x300, and 240 + 644 * 4 = 0xB00
// further bytes put STIR at 0xE00.
typedef struct {
    reg32 ISER[8];
    reg32 RESERVED0[24];
    reg32 ICER[8];
    reg32 RESERVED1[24];
    reg32 ISPR[8];
    reg32 RESERVED2[24];
    reg32 ICPR[8];
    reg32 RESERVED3[24];
    reg32 IABR[8];
    reg32 RESERVED4[56];
    // One priority byte per device interrupt, indexed by IRQn; with __NVIC_PRIO_BITS at 4, only
    // the upper four bits of each byte exist on the chip.
    reg8 IP[240];
    reg32 RESERVED5[644];
    reg32 STIR;
} NVIC_Type;

typedef struct {
    reg32 CPUID, ICSR, VTOR, AIRCR, SCR, CCR;
    // Priority bytes of system exceptions 4 to 15, at SHP[exception number - 4]: SysTick is
    // exception 15 (SysTick_IRQn -1 plus 16), so it uses SHP[11].
    reg8 SHP[12];
    reg32 SHCSR, CFSR, HFSR, DFSR, MMFAR, BFAR, AFSR;
    reg32 PFR[2];
    reg32 DFR, ADR;
    reg32 MMFR[4];
    reg32 ISAR[5];
    reg32 RESERVED0[5];
    // SCB_BASE 0xE000ED00 plus 0x88 gives 0xE000ED88, the address PLATFORM_ENABLE_FPU writes
    // through PLATFORM_CPACR_ADDRESS.
    reg32 CPACR;
} SCB_Type;

typedef struct {
    reg32 CTRL, LOAD, VAL, CALIB;
} SysTick_Type;

// These offsets hold only because every reg32 is four bytes, as platform_reg.h asserts; a
// miscounted RESERVED array stops the build here.
static_assert(offsetof(RCC_TypeDef, AHB1ENR) == 0x30 && offsetof(RCC_TypeDef, APB1ENR) == 0x40 &&
              offsetof(RCC_TypeDef, BDCR) == 0x70 && offsetof(RCC_TypeDef, PLLI2SCFGR) == 0x84, "RCC layout");
static_assert(offsetof(GPIO_TypeDef, BSRR) == 0x18 && offsetof(GPIO_TypeDef, AFR) == 0x20, "GPIO layout");
static_assert(offsetof(SYSCFG_TypeDef, EXTICR) == 0x08 && offsetof(SYSCFG_TypeDef, CMPCR) == 0x20, "SYSCFG layout");
static_assert(offsetof(TIM_TypeDef, CCER) == 0x20 && offsetof(TIM_TypeDef, CCR1) == 0x34 &&
              offsetof(TIM_TypeDef, BDTR) == 0x44 && offsetof(TIM_TypeDef, DMAR) == 0x4C, "TIM layout");
static_assert(sizeof(DMA_Stream_TypeDef) == 0x18, "DMA stream layout");
static_assert(offsetof(I2C_TypeDef, TRISE) == 0x20 && offsetof(SPI_TypeDef, I2SPR) == 0x20, "I2C and SPI layout");
static_assert(offsetof(FLASH_TypeDef, OPTCR) == 0x14, "FLASH layout");
static_assert(offsetof(NVIC_Type, ICER) == 0x80 && offsetof(NVIC_Type, IABR) == 0x200 &&
              offsetof(NVIC_Type, IP) == 0x300 && offsetof(NVIC_Type, STIR) == 0xE00, "NVIC layout");
static_assert(offsetof(SCB_Type, SHP) == 0x18 && offsetof(SCB_Type, CFSR) == 0x28 &&
              offsetof(SCB_Type, ISAR) == 0x60 && offsetof(SCB_Type, CPACR) == 0x88, "SCB layout");

// Base addresses and sizes.
#define FLASH_BASE 0x08000000u
#define FLASH_SIZE 0x00100000u  // 1 MB
#define CCMDATARAM_BASE 0x10000000u
#define SRAM1_BASE 0x20000000u
#define SRAM2_BASE 0x2001C000u
// Bit b of the byte at offset k from the region base is the word at alias base + 32 * k + 4 * b.
// For example, bit 3 of 0x20000010 is at 0x22000000 + 0x200 + 0xC = 0x2200020C.
#define SRAM1_BB_BASE 0x22000000u   // bit-band alias of the SRAM
#define PERIPH_BASE 0x40000000u
#define PERIPH_BB_BASE 0x42000000u  // bit-band alias of the peripherals
#define APB1PERIPH_BASE PERIPH_BASE
#define APB2PERIPH_BASE (PERIPH_BASE + 0x00010000u)
#define AHB1PERIPH_BASE (PERIPH_BASE + 0x00020000u)

#define TIM3_BASE (APB1PERIPH_BASE + 0x0400u)
#define SPI3_BASE (APB1PERIPH_BASE + 0x3C00u)
#define I2C1_BASE (APB1PERIPH_BASE + 0x5400u)
#define PWR_BASE (APB1PERIPH_BASE + 0x7000u)
#define TIM1_BASE (APB2PERIPH_BASE + 0x0000u)
#define TIM8_BASE (APB2PERIPH_BASE + 0x0400u)
#define SYSCFG_BASE (APB2PERIPH_BASE + 0x3800u)
#define EXTI_BASE (APB2PERIPH_BASE + 0x3C00u)
#define GPIOA_BASE (AHB1PERIPH_BASE + 0x0000u)
#define GPIOB_BASE (AHB1PERIPH_BASE + 0x0400u)
#define GPIOC_BASE (AHB1PERIPH_BASE + 0x0800u)
#define GPIOD_BASE (AHB1PERIPH_BASE + 0x0C00u)
#define GPIOE_BASE (AHB1PERIPH_BASE + 0x1000u)
#define RCC_BASE (AHB1PERIPH_BASE + 0x3800u)
#define FLASH_R_BASE (AHB1PERIPH_BASE + 0x3C00u)
#define DMA1_BASE (AHB1PERIPH_BASE + 0x6000u)
#define DMA2_BASE (AHB1PERIPH_BASE + 0x6400u)
// For example, DMA1 stream 7 is 0x40026000 + 0x10 + 7 * 0x18 = 0x400260B8.
#define DMA_STREAM_BASE(dma, n) ((dma) + 0x10u + 0x18u * (n))
#define SCS_BASE 0xE000E000u
#define SysTick_BASE (SCS_BASE + 0x0010u)
#define NVIC_BASE (SCS_BASE + 0x0100u)
#define SCB_BASE (SCS_BASE + 0x0D00u)

// On the host the registers' own addresses are these chip addresses, which platformRegister hands
// to the board model.
#define TIM1 ((TIM_TypeDef*)TIM1_BASE)
#define TIM3 ((TIM_TypeDef*)TIM3_BASE)
#define TIM8 ((TIM_TypeDef*)TIM8_BASE)
#define SPI3 ((SPI_TypeDef*)SPI3_BASE)
#define I2C1 ((I2C_TypeDef*)I2C1_BASE)
#define PWR ((PWR_TypeDef*)PWR_BASE)
#define SYSCFG ((SYSCFG_TypeDef*)SYSCFG_BASE)
#define EXTI ((EXTI_TypeDef*)EXTI_BASE)
#define GPIOA ((GPIO_TypeDef*)GPIOA_BASE)
#define GPIOB ((GPIO_TypeDef*)GPIOB_BASE)
#define GPIOC ((GPIO_TypeDef*)GPIOC_BASE)
#define GPIOD ((GPIO_TypeDef*)GPIOD_BASE)
#define GPIOE ((GPIO_TypeDef*)GPIOE_BASE)
#define RCC ((RCC_TypeDef*)RCC_BASE)
#define FLASH ((FLASH_TypeDef*)FLASH_R_BASE)
#define DMA1 ((DMA_TypeDef*)DMA1_BASE)
#define DMA2 ((DMA_TypeDef*)DMA2_BASE)
#define DMA1_Stream0 ((DMA_Stream_TypeDef*)DMA_STREAM_BASE(DMA1_BASE, 0))
#define DMA1_Stream7 ((DMA_Stream_TypeDef*)DMA_STREAM_BASE(DMA1_BASE, 7))
#define DMA2_Stream0 ((DMA_Stream_TypeDef*)DMA_STREAM_BASE(DMA2_BASE, 0))
#define DMA2_Stream1 ((DMA_Stream_TypeDef*)DMA_STREAM_BASE(DMA2_BASE, 1))
#define SysTick ((SysTick_Type*)SysTick_BASE)
#define NVIC ((NVIC_Type*)NVIC_BASE)
#define SCB ((SCB_Type*)SCB_BASE)

// Field values the firmware writes by name (multi-bit fields).
#define RCC_CFGR_SW_HSI 0x00000000u
// SW in bits 0 and 1 selects the system clock. SWS in bits 2 and 3 reports the clock in use with
// the same code shifted up by two, so PLL is 2 in SW and 8 in SWS.
#define RCC_CFGR_SW_HSE 0x00000001u
#define RCC_CFGR_SW_PLL 0x00000002u
#define RCC_CFGR_SWS_HSI 0x00000000u
#define RCC_CFGR_SWS_HSE 0x00000004u
#define RCC_CFGR_SWS_PLL 0x00000008u
#define RCC_CFGR_HPRE_DIV1 0x00000000u
// PPRE1 in bits 10 to 12 takes code 5 for divide by 4 (5 << 10 = 0x1400); PPRE2 in bits 13 to 15
// takes code 4 for divide by 2 (4 << 13 = 0x8000).
#define RCC_CFGR_PPRE1_DIV4 0x00001400u
#define RCC_CFGR_PPRE2_DIV2 0x00008000u
// AIRCR ignores any write whose upper half-word is not this key.
#define SCB_AIRCR_VECTKEY 0x05FA0000u

#define __NVIC_PRIO_BITS 4
