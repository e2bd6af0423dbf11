#include "stm32f4xx_syscfg.h"

void SYSCFG_EXTILineConfig(uint8_t port, uint8_t pin) {
    // Four lines per EXTICR register, four bits each.
    uint32_t shift = 4u * (pin & 3u);
    reg32& cr = SYSCFG->EXTICR[(pin >> 2) & 3u];
    cr = (cr & ~(0xFu << shift)) | (uint32_t(port & 0xFu) << shift);
}
