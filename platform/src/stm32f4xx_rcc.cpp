/*
 * Clock-enable and reset bits for the AHB1, APB1 and APB2 buses, plus RCC_GetClocksFreq, which
 * works out SYSCLK, HCLK, PCLK1 and PCLK2 from the clock-source and prescaler fields of CFGR and
 * PLLCFGR. The oscillator frequencies are fixed constants rather than values read from the
 * hardware.
 */
#include "stm32f4xx_rcc.h"

void RCC_AHB1PeriphClockCmd(uint32_t p, FunctionalState s) { platformSetBits(RCC->AHB1ENR, p, s); }
void RCC_APB1PeriphClockCmd(uint32_t p, FunctionalState s) { platformSetBits(RCC->APB1ENR, p, s); }
void RCC_APB2PeriphClockCmd(uint32_t p, FunctionalState s) { platformSetBits(RCC->APB2ENR, p, s); }
void RCC_APB1PeriphResetCmd(uint32_t p, FunctionalState s) { platformSetBits(RCC->APB1RSTR, p, s); }

namespace {
constexpr uint32_t kHsiHz = 16000000u, kHseHz = 8000000u;
// AHB prescaler field 8..15 divides by 2, 4, 8, 16, 64, 128, 256, 512.
constexpr uint8_t kAhbShift[16] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 6, 7, 8, 9};
// APB prescaler field 4..7 divides by 2, 4, 8, 16.
constexpr uint8_t kApbShift[8] = {0, 0, 0, 0, 1, 2, 3, 4};
}  // namespace

void RCC_GetClocksFreq(RCC_ClocksTypeDef* clocks) {
    uint32_t cfgr = RCC->CFGR;
    uint32_t sysclk;
    switch ((cfgr & RCC_CFGR_SWS) >> RCC_CFGR_SWS_Pos) {
    case 1:
        sysclk = kHseHz;
        break;
    case 2: {
        uint32_t pll = RCC->PLLCFGR;
        uint32_t m = pll & RCC_PLLCFGR_PLLM;
        uint32_t n = (pll & RCC_PLLCFGR_PLLN) >> RCC_PLLCFGR_PLLN_Pos;
        // A PLLP field of 0 to 3 divides by 2, 4, 6 or 8.
        uint32_t p = (((pll & RCC_PLLCFGR_PLLP) >> RCC_PLLCFGR_PLLP_Pos) + 1u) * 2u;
        uint32_t source = (pll & RCC_PLLCFGR_PLLSRC) ? kHseHz : kHsiHz;
        // HSE at 8 MHz with M 8, N 336 and P 2 gives 8000000 / 8 × 336 / 2 = 168 MHz; an M of 0
        // gives 0.
        sysclk = m ? uint32_t(uint64_t(source) / m * n / p) : 0u;
        break;
    }
    default:
        sysclk = kHsiHz;
        break;
    }
    clocks->SYSCLK_Frequency = sysclk;
    clocks->HCLK_Frequency = sysclk >> kAhbShift[(cfgr & RCC_CFGR_HPRE) >> RCC_CFGR_HPRE_Pos];
    // A PPRE1 field of 5 shifts right by 2, so an HCLK of 168 MHz gives a PCLK1 of 42 MHz.
    clocks->PCLK1_Frequency = clocks->HCLK_Frequency >> kApbShift[(cfgr & RCC_CFGR_PPRE1) >> RCC_CFGR_PPRE1_Pos];
    clocks->PCLK2_Frequency = clocks->HCLK_Frequency >> kApbShift[(cfgr & RCC_CFGR_PPRE2) >> RCC_CFGR_PPRE2_Pos];
}
