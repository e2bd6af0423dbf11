#include "misc.h"

void NVIC_PriorityGroupConfig(uint32_t group) { SCB->AIRCR = SCB_AIRCR_VECTKEY | group; }

void NVIC_Init(NVIC_InitTypeDef* init) {
    uint8_t ch = init->NVIC_IRQChannel;
    if (init->NVIC_IRQChannelCmd != DISABLE) {
        // Preemption bits of the grouping; PRIGROUP 0 to 2 (the reset value among them)
        // leave neither part any bits, as the grouping constants count them.
        uint32_t preBits = (0x700u - (SCB->AIRCR & 0x700u)) >> 8;
        uint32_t priority = 0;
        if (preBits <= 4)
            priority = (uint32_t(init->NVIC_IRQChannelPreemptionPriority) << (4 - preBits)) |
                       (init->NVIC_IRQChannelSubPriority & (0x0Fu >> preBits));
        NVIC->IP[ch] = uint8_t(priority << 4);
        NVIC->ISER[ch >> 5] = 1u << (ch & 0x1Fu);
    } else {
        NVIC->ICER[ch >> 5] = 1u << (ch & 0x1Fu);
    }
}
