// Board support of the discovery board: the four user LEDs and the user button.
#pragma once
#include "stm32f4xx.h"

// LED4 green PD12, LED3 orange PD13, LED5 red PD14, LED6 blue PD15.
typedef enum : uint8_t { LED4 = 0, LED3 = 1, LED5 = 2, LED6 = 3 } Led_TypeDef;

typedef enum : uint8_t { BUTTON_USER = 0 } Button_TypeDef;
typedef enum : uint8_t { BUTTON_MODE_GPIO = 0, BUTTON_MODE_EXTI = 1 } ButtonMode_TypeDef;

// The LED's pin as a push-pull output (left off).
void STM_EVAL_LEDInit(Led_TypeDef Led);
// The button's pin PA0 as an input (the board pulls it down); in BUTTON_MODE_EXTI also
// external interrupt line 0 on the rising edge, its interrupt requested at 15/15.
void STM_EVAL_PBInit(Button_TypeDef Button, ButtonMode_TypeDef Button_Mode);
