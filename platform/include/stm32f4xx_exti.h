// External interrupt/event controller: line set-up and pending flags.
#pragma once
#include "stm32f4xx.h"

typedef enum { EXTI_Mode_Interrupt = 0, EXTI_Mode_Event = 1 } EXTIMode_TypeDef;
typedef enum {
    EXTI_Trigger_Rising = 1,
    EXTI_Trigger_Falling = 2,
    EXTI_Trigger_Rising_Falling = 3
} EXTITrigger_TypeDef;

typedef struct {
    uint32_t EXTI_Line;  // one or more EXTI_LineN
    EXTIMode_TypeDef EXTI_Mode;
    EXTITrigger_TypeDef EXTI_Trigger;
    FunctionalState EXTI_LineCmd;
} EXTI_InitTypeDef;

// Lines 0 to 15 follow the GPIO pin of the same number (port chosen in SYSCFG); 16 to 22
// are the PVD, RTC alarm, USB and Ethernet wake-up, tamper and RTC wake-up lines.
#define EXTI_Line0 0x00000001u
#define EXTI_Line1 0x00000002u
#define EXTI_Line2 0x00000004u
#define EXTI_Line3 0x00000008u
#define EXTI_Line4 0x00000010u
#define EXTI_Line5 0x00000020u
#define EXTI_Line6 0x00000040u
#define EXTI_Line7 0x00000080u
#define EXTI_Line8 0x00000100u
#define EXTI_Line9 0x00000200u
#define EXTI_Line10 0x00000400u
#define EXTI_Line11 0x00000800u
#define EXTI_Line12 0x00001000u
#define EXTI_Line13 0x00002000u
#define EXTI_Line14 0x00004000u
#define EXTI_Line15 0x00008000u
#define EXTI_Line16 0x00010000u
#define EXTI_Line17 0x00020000u
#define EXTI_Line18 0x00040000u
#define EXTI_Line19 0x00080000u
#define EXTI_Line20 0x00100000u
#define EXTI_Line21 0x00200000u
#define EXTI_Line22 0x00400000u
#define EXTI_LINES_ALL 0x007FFFFFu

// Enabled: the lines raise an interrupt (or an event) on the chosen edges, and no longer on
// the others. Disabled: the lines stop raising what the mode names; the edge choice stays.
void EXTI_Init(EXTI_InitTypeDef* EXTI_InitStruct);
// SET while the line is pending with its interrupt unmasked.
ITStatus EXTI_GetITStatus(uint32_t EXTI_Line);
// Clears the pending flags of the lines (writes 1 to them; the other flags are untouched).
void EXTI_ClearITPendingBit(uint32_t EXTI_Line);
