// The laser interlude: one animated laser circle on a black frame.
#pragma once
#include <stdint.h>

#include "effects/laserCircle.h"

enum laserSceneVariant : uint8_t { LSV_FOUR_BY_THREE = 0, LSV_MIX1 = 1 };

constexpr uint8_t kLaserSceneCircles = 15;

extern laserCircleInstance_t instance[kLaserSceneCircles];
extern uint8_t usedLasercircleInstances;
extern uint8_t sceneLaserInited;
extern laserSceneVariant sceneLaserVariantInited;
// Scene time in ms over all laser frames; the circles get its low 16 bits.
extern uint32_t sceneLaserClock;

void sceneLaserDraw1(uint16_t timeGone);
void sceneLaserDraw2(uint16_t timeGone);
// One frame of the variant; sets the scene up first when it is not set up for that variant.
void sceneLaserDrawVar(uint16_t timeGone, laserSceneVariant variant);
void sceneLaserInit(laserSceneVariant variant);
void sceneLaserUninit(void);
// XORs the 32x32 ball into a buffer whose rows are 320 bytes apart, from target on.
void ballInvert32(uint8_t* target);
