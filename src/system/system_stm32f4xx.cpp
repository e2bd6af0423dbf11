// Clock tree: 168 MHz from the 8 MHz crystal through the main PLL (APB1 42 MHz, APB2
// 84 MHz, flash 5 wait states), the I2S PLL at 115 MHz, and the vector table in flash.
// Without the crystal the core stays on the 16 MHz internal oscillator.
#include "system/system_stm32f4xx.h"

#include "stm32f4xx.h"

namespace {
constexpr uint32_t kHseStartupTimeout = 0x500;
constexpr uint32_t kPllCfgReset = 0x24003010;    // PLLM 16, PLLN 192, PLLP 2, PLLQ 4, HSI
constexpr uint32_t kPllCfgWorking = 0x07405408;  // PLLM 8, PLLN 336, PLLP 2, PLLQ 7, HSE
constexpr uint32_t kPllI2sCfg = 0x40007300;      // PLLI2SN 460, PLLI2SR 4
constexpr uint32_t kFlashAcr = 0x605;            // 5 wait states, I-cache, D-cache
constexpr uint32_t kVectorTable = 0x08000000;
constexpr uint32_t kCpacrFpuFull = 0x00F00000;   // CP10 and CP11 full access
}  // namespace

static inline void SetSysClock(void) {
    volatile uint32_t StartUpCounter = 0, HSEStatus = 0;

    RCC->CR |= RCC_CR_HSEON;
    do {
        HSEStatus = RCC->CR & RCC_CR_HSERDY;
        StartUpCounter++;
    } while ((HSEStatus == 0) && (StartUpCounter != kHseStartupTimeout));

    HSEStatus = (RCC->CR & RCC_CR_HSERDY) != 0 ? 1u : 0u;

    if (HSEStatus == 1u) {
        RCC->APB1ENR |= RCC_APB1ENR_PWREN;
        PWR->CR |= PWR_CR_VOS;

        RCC->CFGR |= RCC_CFGR_HPRE_DIV1;
        RCC->CFGR |= RCC_CFGR_PPRE2_DIV2;
        RCC->CFGR |= RCC_CFGR_PPRE1_DIV4;
        RCC->CFGR &= ~RCC_CFGR_I2SSRC;

        RCC->PLLCFGR = kPllCfgWorking;

        RCC->CR |= RCC_CR_PLLON;
        while ((RCC->CR & RCC_CR_PLLRDY) == 0) {
        }

        FLASH->ACR = kFlashAcr;

        RCC->CFGR &= ~RCC_CFGR_SW;
        RCC->CFGR |= RCC_CFGR_SW_PLL;
        while ((RCC->CFGR & RCC_CFGR_SWS) != RCC_CFGR_SWS_PLL) {
        }
    }
    // Else the crystal did not start: stay on HSI, unreported.
}

extern "C" void SystemInit(void) {
    SCB->CPACR |= kCpacrFpuFull;

    RCC->CR |= RCC_CR_HSION;
    RCC->CFGR = 0x00000000;
    RCC->CR &= ~(RCC_CR_HSEON | RCC_CR_CSSON | RCC_CR_PLLON);
    RCC->PLLCFGR = kPllCfgReset;
    RCC->CR &= ~RCC_CR_HSEBYP;
    RCC->CIR = 0x00000000;

    SetSysClock();

    RCC->PLLI2SCFGR = kPllI2sCfg;
    RCC->CR |= RCC_CR_PLLI2SON;
    while ((RCC->CR & RCC_CR_PLLI2SRDY) == 0) {
    }

    SCB->VTOR = kVectorTable;
}
