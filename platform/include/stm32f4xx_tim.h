// Timer set-up: time base, output compare channels, trigger chain, break and dead time,
// interrupts and DMA requests.
#pragma once
#include "stm32f4xx.h"

typedef struct {
    uint16_t TIM_Prescaler;
    uint16_t TIM_CounterMode;
    uint32_t TIM_Period;
    uint16_t TIM_ClockDivision;
    uint8_t TIM_RepetitionCounter;
} TIM_TimeBaseInitTypeDef;

typedef struct {
    uint16_t TIM_OCMode;
    uint16_t TIM_OutputState;
    uint16_t TIM_OutputNState;
    uint32_t TIM_Pulse;
    uint16_t TIM_OCPolarity;
    uint16_t TIM_OCNPolarity;
    uint16_t TIM_OCIdleState;
    uint16_t TIM_OCNIdleState;
} TIM_OCInitTypeDef;

typedef struct {
    uint16_t TIM_OSSRState;
    uint16_t TIM_OSSIState;
    uint16_t TIM_LOCKLevel;
    uint16_t TIM_DeadTime;
    uint16_t TIM_Break;
    uint16_t TIM_BreakPolarity;
    uint16_t TIM_AutomaticOutput;
} TIM_BDTRInitTypeDef;

// Counter modes and clock division (CR1).
#define TIM_CounterMode_Up 0x0000u
#define TIM_CounterMode_Down 0x0010u
#define TIM_CKD_DIV1 0x0000u
#define TIM_CKD_DIV2 0x0100u
#define TIM_CKD_DIV4 0x0200u

// Output compare modes (OCxM in CCMR) and output stage (CCER, CR2 idle states).
#define TIM_OCMode_Timing 0x0000u
#define TIM_OCMode_Active 0x0010u
#define TIM_OCMode_Inactive 0x0020u
#define TIM_OCMode_Toggle 0x0030u
#define TIM_OCMode_PWM1 0x0060u
#define TIM_OCMode_PWM2 0x0070u
#define TIM_ForcedAction_InActive 0x0040u
#define TIM_ForcedAction_Active 0x0050u
#define TIM_OutputState_Disable 0x0000u
#define TIM_OutputState_Enable 0x0001u
#define TIM_OutputNState_Disable 0x0000u
#define TIM_OutputNState_Enable 0x0004u
#define TIM_OCPolarity_High 0x0000u
#define TIM_OCPolarity_Low 0x0002u
#define TIM_OCNPolarity_High 0x0000u
#define TIM_OCNPolarity_Low 0x0008u
#define TIM_OCIdleState_Set 0x0100u
#define TIM_OCIdleState_Reset 0x0000u
#define TIM_OCNIdleState_Set 0x0200u
#define TIM_OCNIdleState_Reset 0x0000u
#define TIM_OCPreload_Enable 0x0008u
#define TIM_OCPreload_Disable 0x0000u

// Trigger output (MMS in CR2), trigger input (TS in SMCR), slave mode (SMS), MSM.
#define TIM_TRGOSource_Reset 0x0000u
#define TIM_TRGOSource_Enable 0x0010u
#define TIM_TRGOSource_Update 0x0020u
#define TIM_TRGOSource_OC1 0x0030u
#define TIM_TRGOSource_OC1Ref 0x0040u
#define TIM_TRGOSource_OC2Ref 0x0050u
#define TIM_TRGOSource_OC3Ref 0x0060u
#define TIM_TRGOSource_OC4Ref 0x0070u
#define TIM_TS_ITR0 0x0000u
#define TIM_TS_ITR1 0x0010u
#define TIM_TS_ITR2 0x0020u
#define TIM_TS_ITR3 0x0030u
#define TIM_SlaveMode_Reset 0x0004u
#define TIM_SlaveMode_Gated 0x0005u
#define TIM_SlaveMode_Trigger 0x0006u
#define TIM_SlaveMode_External1 0x0007u
#define TIM_MasterSlaveMode_Enable 0x0080u
#define TIM_MasterSlaveMode_Disable 0x0000u

// Break and dead time (BDTR).
#define TIM_OSSRState_Enable 0x0800u
#define TIM_OSSRState_Disable 0x0000u
#define TIM_OSSIState_Enable 0x0400u
#define TIM_OSSIState_Disable 0x0000u
#define TIM_LOCKLevel_OFF 0x0000u
#define TIM_Break_Enable 0x1000u
#define TIM_Break_Disable 0x0000u
#define TIM_BreakPolarity_Low 0x0000u
#define TIM_BreakPolarity_High 0x2000u
#define TIM_AutomaticOutput_Enable 0x4000u
#define TIM_AutomaticOutput_Disable 0x0000u

// Interrupt sources (DIER, SR) and DMA requests (DIER).
#define TIM_IT_Update 0x0001u
#define TIM_IT_CC1 0x0002u
#define TIM_IT_CC2 0x0004u
#define TIM_IT_CC3 0x0008u
#define TIM_IT_CC4 0x0010u
#define TIM_IT_COM 0x0020u
#define TIM_IT_Trigger 0x0040u
#define TIM_IT_Break 0x0080u
#define TIM_DMA_Update 0x0100u
#define TIM_DMA_CC1 0x0200u
#define TIM_DMA_CC2 0x0400u
#define TIM_DMA_CC3 0x0800u
#define TIM_DMA_CC4 0x1000u
#define TIM_DMA_Trigger 0x4000u

// Writes prescaler, period and (TIM1, TIM8) repetition counter, then forces an update
// event: prescaler and counter reload at once, and the update flag is set.
void TIM_TimeBaseInit(TIM_TypeDef* TIMx, TIM_TimeBaseInitTypeDef* TIM_TimeBaseInitStruct);
void TIM_TimeBaseStructInit(TIM_TimeBaseInitTypeDef* TIM_TimeBaseInitStruct);
void TIM_OC1Init(TIM_TypeDef* TIMx, TIM_OCInitTypeDef* TIM_OCInitStruct);
void TIM_OC2Init(TIM_TypeDef* TIMx, TIM_OCInitTypeDef* TIM_OCInitStruct);
void TIM_OC4Init(TIM_TypeDef* TIMx, TIM_OCInitTypeDef* TIM_OCInitStruct);
void TIM_OCStructInit(TIM_OCInitTypeDef* TIM_OCInitStruct);
void TIM_OC1PreloadConfig(TIM_TypeDef* TIMx, uint16_t TIM_OCPreload);
void TIM_ARRPreloadConfig(TIM_TypeDef* TIMx, FunctionalState NewState);
void TIM_SelectOutputTrigger(TIM_TypeDef* TIMx, uint16_t TIM_TRGOSource);
void TIM_SelectInputTrigger(TIM_TypeDef* TIMx, uint16_t TIM_InputTriggerSource);
void TIM_SelectSlaveMode(TIM_TypeDef* TIMx, uint16_t TIM_SlaveMode);
void TIM_SelectMasterSlaveMode(TIM_TypeDef* TIMx, uint16_t TIM_MasterSlaveMode);
void TIM_BDTRConfig(TIM_TypeDef* TIMx, TIM_BDTRInitTypeDef* TIM_BDTRInitStruct);
void TIM_CtrlPWMOutputs(TIM_TypeDef* TIMx, FunctionalState NewState);
void TIM_DMACmd(TIM_TypeDef* TIMx, uint16_t TIM_DMASource, FunctionalState NewState);
void TIM_ITConfig(TIM_TypeDef* TIMx, uint16_t TIM_IT, FunctionalState NewState);
void TIM_Cmd(TIM_TypeDef* TIMx, FunctionalState NewState);
// Clears the given flags; the status register keeps every flag written as 1.
void TIM_ClearITPendingBit(TIM_TypeDef* TIMx, uint16_t TIM_IT);
