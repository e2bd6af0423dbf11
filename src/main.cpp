// The demo core: set-up, the frame loop with the scene timeline, the title window, the badge,
// and the test mode on the user button.
#include "main.h"

#include <string.h>

#include "effects/simple.h"
#include "effects/tests.h"
#include "fonts/font_strips.h"
#include "images/images.h"
#include "keyboard/keyboard.h"
#include "keyboard/keyboard_parser.h"
#include "perfmon.h"
#include "platform_reg.h"
#include "scenes/introScene.h"
#include "scenes/laserScene.h"
#include "scenes/lineCubeScene.h"
#include "scenes/zorbelStarScene.h"
#include "soundengine/audio_worker.h"
#include "stm32f4_discovery.h"
#include "stm32f4xx_exti.h"
#include "synths/modplayer/modplayer.h"
#include "video/video.h"

const t_scene scenes[kSceneCount] = {
    {20000, sceneIntroDraw},       {300, sceneLaserDraw1},       {300, sceneLaserDraw1},
    {700, sceneLineCubeDraw},      {300, sceneLaserDraw1},       {1200, sceneLineCubeDraw},
    {300, sceneLaserDraw1},        {7000, sceneLineCubeDraw},    {250, sceneLaserDraw1},
    {3700, sceneLineCubeDraw},     {250, sceneLaserDraw1},       {3700, sceneLineCubeDraw},
    {250, sceneLaserDraw1},        {10000, sceneZorbelStarDraw}, {300, sceneLaserDraw1},
    {90000, sceneZorbelStarDraw},
};

volatile uint32_t globalTime;
uint32_t lastMsec;
volatile uint8_t testMode;
e_videoMode testOldVideoMode;
int16_t testOldSwitchToColor[kVideoSwitchListMax];
uint8_t testOldSwitchToColorSize;
int16_t testOldSwitchToBw[kVideoSwitchListMax];
uint8_t testOldSwitchToBwSize;
volatile uint8_t testModePresses;
uint8_t testModePressesServed;

t_fontInstance fontInstanceXenon;
t_fontInstance fontInstanceBlazingStar;

namespace {

// The title picture replaces the scene from above 75,000 to 78,499 ms of show time.
constexpr uint32_t kTitleWindowAfter = 75000;
constexpr uint32_t kTitleWindowLast = 78499;

// Show milliseconds of a frame count: 16.6667 ms a frame (while a frame lasts 16.84 ms),
// truncated; 0 before the first frame.
inline uint32_t frameMilliseconds(int32_t frame) {
    const double product = (double)frame * 16.6667;
    return product > 0.0 ? (uint32_t)product : 0u;
}

inline void drawScene(uint16_t timeGone) {
    t_videoInstance& v = videoInstance;
    globalTime = globalTime + timeGone;
    const uint32_t now = globalTime;
    if (now > kTitleWindowAfter && now <= kTitleWindowLast) {
        v.switchToColorAtLine[0] = 0;
        v.switchToColorAtLineSize = 0;
        v.switchToBwAtLine[0] = 0;
        v.switchToBwAtLineSize = 1;
        showImage(v.vramTarget, img280x200_title_bw);
        return;
    }
    v.switchToColorAtLine[0] = 0;
    v.switchToBwAtLine[0] = 0;
    v.switchToBwAtLineSize = 0;
    v.switchToColorAtLineSize = 1;
    volatile uint32_t tempTime = 0;
    for (int i = 0; i < kSceneCount; i++) {
        tempTime = tempTime + scenes[i].duration;
        if (tempTime > now) {
            scenes[i].renderMethod(timeGone);
            if (v.switchToBwAtLineSize == 0)
                blobBlitTransparent(reinterpret_cast<const uint8_t*>(img40x40_badge), 0, 0, 1, 0, 40, 40);
            break;
        }
    }
}

// One press of the user button: enters or leaves the test mode.
void testModeToggle(void) {
    t_videoInstance& v = videoInstance;
    if (testMode == 1) {
        testMode = 0;
        Audio_MAL_Play();
        // A mode that was never selected (a press before the first scene frame) is not
        // selected again: the next scene frame sets its own.
        if (testOldVideoMode != V320x240x8V && testOldVideoMode != UNINITIALIZED) videoMode(testOldVideoMode);
        v.switchToColorAtLineSize = testOldSwitchToColorSize;
        v.switchToBwAtLineSize = testOldSwitchToBwSize;
        memcpy(v.switchToColorAtLine, testOldSwitchToColor, testOldSwitchToColorSize * sizeof(int16_t));
        memcpy(v.switchToBwAtLine, testOldSwitchToBw, testOldSwitchToBwSize * sizeof(int16_t));
        return;
    }
    testMode = 1;
    Audio_MAL_Stop();
    testOldVideoMode = v.mode;
    memcpy(testOldSwitchToColor, v.switchToColorAtLine, v.switchToColorAtLineSize * sizeof(int16_t));
    memcpy(testOldSwitchToBw, v.switchToBwAtLine, v.switchToBwAtLineSize * sizeof(int16_t));
    testOldSwitchToColorSize = v.switchToColorAtLineSize;
    testOldSwitchToBwSize = v.switchToBwAtLineSize;
    v.switchToBwAtLine[0] = 203;
    v.switchToBwAtLineSize = 1;
    v.switchToColorAtLine[0] = 0;
    v.switchToColorAtLine[1] = 235;
    v.switchToColorAtLineSize = 2;
    if (testOldVideoMode != V320x240x8V) videoMode(V320x240x8V);
}

// The presses counted by the button's interrupt are served here, between two frames: a
// toggle inside the interrupt could land in a videoMode call or in drawing that has read
// the old geometry and buffer pointers, and write past the frame buffers or leave mode,
// geometry and lists disagreeing. Every press is served, in order.
inline void testModeServePresses(void) {
    while (testModePressesServed != testModePresses) {
        testModeToggle();
        testModePressesServed = uint8_t(testModePressesServed + 1);
    }
}

}  // namespace

extern "C" void EXTI0_IRQHandler(void) {
    if (EXTI_GetITStatus(EXTI_Line0) == RESET) return;
    EXTI_ClearITPendingBit(EXTI_Line0);
    testModePresses = uint8_t(testModePresses + 1);
}

void init(void) {
    STM_EVAL_LEDInit(LED3);
    STM_EVAL_LEDInit(LED4);
    STM_EVAL_LEDInit(LED5);
    STM_EVAL_LEDInit(LED6);
    STM_EVAL_PBInit(BUTTON_USER, BUTTON_MODE_EXTI);
    keyboardInit();
    keyboardParserInit();
    videoInit();
    fontInit(&fontInstanceXenon, font_xenon2, 663, 23);
    fontInit(&fontInstanceBlazingStar, font_blazingStar, 505, 17);
    musicInit();
    audioInit();
}

int main(void) {
    init();
    t_videoInstance& v = videoInstance;
    for (;;) {
        testModeServePresses();
        if (v.mode == V400LINE_FREERUN)
            for (;;) PLATFORM_IDLE();
        if (testMode == 0) audioWorker();
        if (v.vblank_flag == 0 && v.vblank == 1) {
            PLATFORM_IDLE();
            continue;
        }
        const uint32_t msec = frameMilliseconds(v.current_frame);
        const uint32_t timeGone = msec - lastMsec;
        if (testMode == 1) {
            drawTestGraphic(v.vramTarget);
            lastMsec = msec;
        } else {
            drawScene(uint16_t(timeGone));
            lastMsec = msec;
        }
        if (v.textMode == 0) performanceMeteringRender(uint16_t(timeGone));
        if (v.doubleBuffer == 1 && v.textMode == 0) videoFlip();
        v.vblank_flag = 0;
    }
}
