/*
 * Configures external interrupt lines. EXTI_Init chooses the interrupt or event mask and the edge
 * triggers, and EXTI_GetITStatus reports a line only when it is both pending and unmasked.
 */
#include "stm32f4xx_exti.h"

void EXTI_Init(EXTI_InitTypeDef* init) {
    uint32_t lines = init->EXTI_Line & EXTI_LINES_ALL;
    // Disabling clears only the mask of the named mode; the edge selections are left.
    if (init->EXTI_LineCmd == DISABLE) {
        if (init->EXTI_Mode == EXTI_Mode_Interrupt)
            EXTI->IMR &= ~lines;
        else
            EXTI->EMR &= ~lines;
        return;
    }
    // Both masks are cleared first, so each line ends up in exactly one of the two modes.
    EXTI->IMR &= ~lines;
    EXTI->EMR &= ~lines;
    if (init->EXTI_Mode == EXTI_Mode_Interrupt)
        EXTI->IMR |= lines;
    else
        EXTI->EMR |= lines;
    EXTI->RTSR &= ~lines;
    EXTI->FTSR &= ~lines;
    if (init->EXTI_Trigger & EXTI_Trigger_Rising) EXTI->RTSR |= lines;
    if (init->EXTI_Trigger & EXTI_Trigger_Falling) EXTI->FTSR |= lines;
}

ITStatus EXTI_GetITStatus(uint32_t line) {
    return ((EXTI->PR & line) && (EXTI->IMR & line)) ? SET : RESET;
}

// The flags are cleared by writing 1: a read-modify-write would clear every pending line.
void EXTI_ClearITPendingBit(uint32_t line) { EXTI->PR = line & EXTI_LINES_ALL; }
