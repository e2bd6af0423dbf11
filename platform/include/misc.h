// Interrupt controller set-up.
#pragma once
#include "stm32f4xx.h"

typedef struct {
    uint8_t NVIC_IRQChannel;
    uint8_t NVIC_IRQChannelPreemptionPriority;
    uint8_t NVIC_IRQChannelSubPriority;
    FunctionalState NVIC_IRQChannelCmd;
} NVIC_InitTypeDef;

#define NVIC_PriorityGroup_0 0x700u  // 0 bits preemption, 4 bits sub-priority
#define NVIC_PriorityGroup_1 0x600u
#define NVIC_PriorityGroup_2 0x500u
#define NVIC_PriorityGroup_3 0x400u
#define NVIC_PriorityGroup_4 0x300u  // 4 bits preemption, 0 bits sub-priority

void NVIC_PriorityGroupConfig(uint32_t NVIC_PriorityGroup);
// Sets the channel's priority from the grouping in AIRCR and enables or disables it.
// With the grouping at its reset value (PRIGROUP 0) neither part has bits left: the
// priority written is 0.
void NVIC_Init(NVIC_InitTypeDef* NVIC_InitStruct);
