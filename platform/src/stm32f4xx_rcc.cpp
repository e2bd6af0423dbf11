#include "stm32f4xx_rcc.h"

namespace {
inline void setOrClear(reg32& r, uint32_t bits, FunctionalState state) {
    if (state != DISABLE)
        r |= bits;
    else
        r &= ~bits;
}
}  // namespace

void RCC_AHB1PeriphClockCmd(uint32_t p, FunctionalState s) { setOrClear(RCC->AHB1ENR, p, s); }
void RCC_APB1PeriphClockCmd(uint32_t p, FunctionalState s) { setOrClear(RCC->APB1ENR, p, s); }
void RCC_APB2PeriphClockCmd(uint32_t p, FunctionalState s) { setOrClear(RCC->APB2ENR, p, s); }
void RCC_AHB1PeriphResetCmd(uint32_t p, FunctionalState s) { setOrClear(RCC->AHB1RSTR, p, s); }
void RCC_APB1PeriphResetCmd(uint32_t p, FunctionalState s) { setOrClear(RCC->APB1RSTR, p, s); }
void RCC_APB2PeriphResetCmd(uint32_t p, FunctionalState s) { setOrClear(RCC->APB2RSTR, p, s); }
