// The demo core: set-up, the frame loop with its scene timeline, the test mode on the user
// button, and what the main module holds for the scenes (the two proportional fonts).
#pragma once
#include <stdint.h>

#include "effects/font.h"
#include "video/video.h"

// One timeline slot: its length in milliseconds of show time and the scene's frame entry,
// which takes the show time elapsed since the previous frame.
typedef struct {
    uint32_t duration;
    void (*renderMethod)(uint16_t timeGone);
} t_scene;

constexpr int kSceneCount = 16;
extern const t_scene scenes[kSceneCount];

// Show time in ms; advances only outside the test mode.
extern volatile uint32_t globalTime;
// The frame loop's millisecond value of the previous frame.
extern uint32_t lastMsec;
// 1 while the test mode is on.
extern volatile uint8_t testMode;

// The test mode: the mode and switch lists in force when it was entered.
extern e_videoMode testOldVideoMode;
extern int16_t testOldSwitchToColor[kVideoSwitchListMax];
extern uint8_t testOldSwitchToColorSize;
extern int16_t testOldSwitchToBw[kVideoSwitchListMax];
extern uint8_t testOldSwitchToBwSize;
// Presses of the user button counted by its interrupt, and those the frame loop has served.
extern volatile uint8_t testModePresses;
extern uint8_t testModePressesServed;

extern t_fontInstance fontInstanceXenon;
extern t_fontInstance fontInstanceBlazingStar;

void init(void);

extern "C" void EXTI0_IRQHandler(void);
