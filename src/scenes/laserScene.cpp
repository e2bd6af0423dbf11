// The laser interlude.
#include "scenes/laserScene.h"

#include <string.h>

#include "effects/simple.h"
#include "images/images.h"
#include "video/video.h"

// Only the first usedLasercircleInstances entries are calculated and drawn.
laserCircleInstance_t instance[kLaserSceneCircles];
uint8_t usedLasercircleInstances;
uint8_t sceneLaserInited;
laserSceneVariant sceneLaserVariantInited;
uint32_t sceneLaserClock;

// A set-up empties the circle before its fill, so a repeated set-up gives 32 fresh lines
// instead of appending to the previous ones.
inline void initAllLaserCircles(uint16_t variant) {
    switch (variant) {
        case LSV_FOUR_BY_THREE:
            // Both variants use slot 0 alone and differ only in the last argument to
            // initLaserCircle.
            usedLasercircleInstances = 1;
            instance[0].currentLaserLine = 0;
            initLaserCircle(&instance[0], 60, 20, 1);
            break;
        case LSV_MIX1:
            usedLasercircleInstances = 1;
            instance[0].currentLaserLine = 0;
            initLaserCircle(&instance[0], 60, 20, 0);
            break;
        default:
            // A variant outside the enum uses no circles, and each frame then stays black.
            usedLasercircleInstances = 0;
            break;
    }
}

inline void calcAllLaserCircles(uint16_t timeGone, uint16_t time) {
    // Each used circle is advanced with both the frame step and the scene time.
    for (uint8_t i = 0; i < usedLasercircleInstances; i++) calcLaserCircle(&instance[i], timeGone, time);
}

inline void drawAllLaserCircles(uint16_t timeGone, uint16_t time) {
    (void)timeGone;
    (void)time;
    for (uint8_t i = 0; i < usedLasercircleInstances; i++) drawLaserCircle(&instance[i], videoInstance.vramTarget);
}

// Both buffers are blanked so that the first displayed frame is black. sceneLaserClock is not
// reset here, so it keeps running across set-ups.
void sceneLaserInit(laserSceneVariant variant) {
    videoMode(V280x200x8VD);
    blankScreen(videoInstance.vramDisplay);
    blankScreen(videoInstance.vramTarget);
    initAllLaserCircles(variant);
    sceneLaserVariantInited = variant;
    sceneLaserInited = 1;
    videoInstance.switchToColorAtLine[0] = 0;
    videoInstance.switchToColorAtLineSize = 1;
    videoInstance.switchToBwAtLine[0] = 0;
    videoInstance.switchToBwAtLineSize = 0;
}

void sceneLaserUninit(void) {
    sceneLaserInited = 0;
}

void sceneLaserDrawVar(uint16_t timeGone, laserSceneVariant variant) {
    // Switching between sceneLaserDraw1 and sceneLaserDraw2 sets the scene up again, because the
    // stored variant no longer matches.
    if (sceneLaserInited == 0 || sceneLaserVariantInited != variant) sceneLaserInit(variant);
    blankScreenColor(videoInstance.vramTarget, 0);
    sceneLaserClock += timeGone;
    if (usedLasercircleInstances == 0) return;
    // Only the low 16 bits are passed on, so a clock of 70000 gives 4464.
    const uint16_t time = (uint16_t)sceneLaserClock;
    calcAllLaserCircles(timeGone, time);
    drawAllLaserCircles(timeGone, time);
}

void sceneLaserDraw1(uint16_t timeGone) {
    sceneLaserDrawVar(timeGone, LSV_MIX1);
}

void sceneLaserDraw2(uint16_t timeGone) {
    sceneLaserDrawVar(timeGone, LSV_FOUR_BY_THREE);
}

// XOR is its own inverse, so a second call on the same spot restores the buffer.
void ballInvert32(uint8_t* target) {
    const char* ball = img32x32_ball;
    for (int row = 0; row < 32; row++) {
        for (int word = 0; word < 8; word++) {
            uint32_t t, b;
            // memcpy moves each 4-byte word without needing the buffers to be aligned.
            memcpy(&t, target + 4 * word, 4);
            memcpy(&b, ball + 4 * word, 4);
            t ^= b;
            memcpy(target + 4 * word, &t, 4);
        }
        ball += 32;
        // The ball advances 32 bytes per row while the target advances 320.
        target += 320;
    }
}
