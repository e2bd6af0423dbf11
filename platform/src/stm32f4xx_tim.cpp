/*
 * Timer configuration: time base, output compare channels 1, 2 and 4, trigger and slave selection,
 * break and dead time, and the interrupt and DMA enables. Every output compare set-up goes through
 * ocInit, which turns the channel off, writes its mode and compare value, then its output stage.
 * Complementary outputs and idle states are written only on TIM1 and TIM8. Most setters replace a
 * single field with a read-modify-write and leave the rest of the register as it was.
 */
#include "stm32f4xx_tim.h"

namespace {

// Only these two timers get the repetition counter, complementary outputs and idle states written.
bool advanced(TIM_TypeDef* t) { return t == TIM1 || t == TIM8; }

// The output stage bits of a channel (0-based) in CCER and its idle states in CR2.
void outputStage(TIM_TypeDef* t, int ch, const TIM_OCInitTypeDef* init, bool hasComplement) {
    // Each channel owns four CCER bits, so channel index 2 sits at shift 8.
    uint32_t shift = 4u * uint32_t(ch);
    uint32_t ccer = t->CCER;
    ccer &= ~(0xFu << shift);
    // The constants are laid out for channel 1 and shifted into place; the clear above also leaves
    // the channel's complementary bits at 0 on every non-advanced timer.
    ccer |= uint32_t(init->TIM_OCPolarity | init->TIM_OutputState) << shift;
    uint32_t cr2 = t->CR2;
    if (advanced(t)) {
        if (hasComplement) ccer |= uint32_t(init->TIM_OCNPolarity | init->TIM_OutputNState) << shift;
        uint32_t idleShift = 2u * uint32_t(ch);
        // Idle states take two CR2 bits per channel, starting at bit 8: OIS at 8 + 2 × ch, with
        // the complementary bit next to it.
        cr2 &= ~(3u << (8 + idleShift));
        // TIM_OCIdleState_Set (0x0100) shifts down to 1, then up to the channel's bit.
        cr2 |= uint32_t(init->TIM_OCIdleState >> 8) << (8 + idleShift);
        // TIM_OCNIdleState_Set (0x0200) shifts down to 1, then up to 9 + 2 × ch.
        if (hasComplement) cr2 |= uint32_t(init->TIM_OCNIdleState >> 9) << (9 + idleShift);
        t->CR2 = cr2;
    }
    t->CCER = ccer;
}

// Mode bits of a channel (0-based): CCxS output, OCxM.
void outputMode(TIM_TypeDef* t, int ch, uint16_t mode) {
    // Channels 1 and 2 share CCMR1 and channels 3 and 4 share CCMR2, one byte each.
    reg32& ccmr = ch < 2 ? t->CCMR1 : t->CCMR2;
    uint32_t shift = 8u * uint32_t(ch % 2);
    uint32_t v = ccmr;
    // Clearing CCxS makes the channel an output; the channel's preload and fast bits stay as they
    // were.
    v &= ~((TIM_CCMR1_OC1M | TIM_CCMR1_CC1S) << shift);
    v |= uint32_t(mode) << shift;
    ccmr = v;
}

void ocInit(TIM_TypeDef* t, int ch, TIM_OCInitTypeDef* init, bool hasComplement) {
    t->CCER = t->CCER & ~(TIM_CCER_CC1E << (4u * uint32_t(ch)));  // channel off while it changes
    outputMode(t, ch, init->TIM_OCMode);
    reg32* ccr[4] = {&t->CCR1, &t->CCR2, &t->CCR3, &t->CCR4};
    *ccr[ch] = init->TIM_Pulse;
    outputStage(t, ch, init, hasComplement);
}

}  // namespace

void TIM_TimeBaseInit(TIM_TypeDef* t, TIM_TimeBaseInitTypeDef* init) {
    uint32_t cr1 = t->CR1;
    cr1 &= ~(TIM_CR1_DIR | TIM_CR1_CMS | TIM_CR1_CKD);
    cr1 |= init->TIM_CounterMode | init->TIM_ClockDivision;
    t->CR1 = cr1;
    t->ARR = init->TIM_Period;
    t->PSC = init->TIM_Prescaler;
    // The repetition counter is written only on TIM1 and TIM8.
    if (advanced(t)) t->RCR = init->TIM_RepetitionCounter;
    t->EGR = TIM_EGR_UG;
}

void TIM_TimeBaseStructInit(TIM_TimeBaseInitTypeDef* init) {
    init->TIM_Period = 0xFFFFFFFFu;
    init->TIM_Prescaler = 0;
    init->TIM_ClockDivision = TIM_CKD_DIV1;
    init->TIM_CounterMode = TIM_CounterMode_Up;
    init->TIM_RepetitionCounter = 0;
}

void TIM_OC1Init(TIM_TypeDef* t, TIM_OCInitTypeDef* init) { ocInit(t, 0, init, true); }
void TIM_OC2Init(TIM_TypeDef* t, TIM_OCInitTypeDef* init) { ocInit(t, 1, init, true); }
// Channel 4 has no complementary output.
void TIM_OC4Init(TIM_TypeDef* t, TIM_OCInitTypeDef* init) { ocInit(t, 3, init, false); }

void TIM_OCStructInit(TIM_OCInitTypeDef* init) {
    init->TIM_OCMode = TIM_OCMode_Timing;
    init->TIM_OutputState = TIM_OutputState_Disable;
    init->TIM_OutputNState = TIM_OutputNState_Disable;
    init->TIM_Pulse = 0;
    init->TIM_OCPolarity = TIM_OCPolarity_High;
    init->TIM_OCNPolarity = TIM_OCNPolarity_High;
    init->TIM_OCIdleState = TIM_OCIdleState_Reset;
    init->TIM_OCNIdleState = TIM_OCNIdleState_Reset;
}

void TIM_OC1PreloadConfig(TIM_TypeDef* t, uint16_t preload) {
    // The preload argument is the OC1PE bit itself, so TIM_OCPreload_Disable clears it.
    t->CCMR1 = (t->CCMR1 & ~TIM_CCMR1_OC1PE) | preload;
}

void TIM_ARRPreloadConfig(TIM_TypeDef* t, FunctionalState state) {
    platformSetBits(t->CR1, TIM_CR1_ARPE, state);
}

void TIM_SelectOutputTrigger(TIM_TypeDef* t, uint16_t source) { t->CR2 = (t->CR2 & ~TIM_CR2_MMS) | source; }
void TIM_SelectInputTrigger(TIM_TypeDef* t, uint16_t source) { t->SMCR = (t->SMCR & ~TIM_SMCR_TS) | source; }
void TIM_SelectSlaveMode(TIM_TypeDef* t, uint16_t mode) { t->SMCR = (t->SMCR & ~TIM_SMCR_SMS) | mode; }
void TIM_SelectMasterSlaveMode(TIM_TypeDef* t, uint16_t mode) { t->SMCR = (t->SMCR & ~TIM_SMCR_MSM) | mode; }

void TIM_BDTRConfig(TIM_TypeDef* t, TIM_BDTRInitTypeDef* init) {
    // Replaces all of BDTR, MOE included, so TIM_CtrlPWMOutputs must come after this call for the
    // outputs to be driven.
    t->BDTR = uint32_t(init->TIM_OSSRState) | init->TIM_OSSIState | init->TIM_LOCKLevel | init->TIM_DeadTime |
              init->TIM_Break | init->TIM_BreakPolarity | init->TIM_AutomaticOutput;
}

void TIM_CtrlPWMOutputs(TIM_TypeDef* t, FunctionalState state) {
    platformSetBits(t->BDTR, TIM_BDTR_MOE, state);
}

void TIM_DMACmd(TIM_TypeDef* t, uint16_t source, FunctionalState state) {
    // DMA requests and interrupts share DIER; the DMA constants use bits 8 and above and the
    // interrupt constants bits 0 to 7.
    platformSetBits(t->DIER, source, state);
}

void TIM_ITConfig(TIM_TypeDef* t, uint16_t it, FunctionalState state) {
    platformSetBits(t->DIER, it, state);
}

void TIM_Cmd(TIM_TypeDef* t, FunctionalState state) {
    platformSetBits(t->CR1, TIM_CR1_CEN, state);
}

void TIM_ClearITPendingBit(TIM_TypeDef* t, uint16_t it) { t->SR = uint16_t(~it); }
