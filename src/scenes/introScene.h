// The intro: timed text cards in the two proportional fonts, then the title picture.
#pragma once
#include <stdint.h>

extern uint8_t sceneIntroInited;
// Milliseconds of intro time: the sum of the timeGone of all intro frames.
extern uint16_t sceneIntroClock;

void sceneIntroInit(void);
void sceneIntroUninit(void);
void sceneIntroDraw(uint16_t timeGone);
