// Video state and modes: the one record of the video output, the picture memory and the
// mode switch.
#pragma once
#include <stddef.h>
#include <stdint.h>
#include <string.h>

enum e_videoSyncPolarity : uint8_t { NEGATIVE = 0, POSITIVE = 1 };

enum e_videoMode : uint8_t {
    V280x200x8D = 0,
    V280x200x8VD = 1,
    V320x240x8 = 2,
    V320x240x8V = 3,
    V280x400x8 = 4,
    V280x400x8V = 5,
    V400LINE_FREERUN = 6,
    VT40x30 = 7,
    UNINITIALIZED = 8,
};

constexpr uint32_t kVideoVramSize = 112000;
// The signal's timing in every mode: TIM1 counts a line at 168 MHz, TIM3 a frame at
// 84 MHz behind its prescaler.
constexpr uint16_t kVideoHsyncTimerPeriod = 5337;
constexpr uint16_t kVideoVsyncTimerPeriod = 13344;
constexpr uint16_t kVideoVsyncTimerPrescaler = 105;
constexpr uint32_t kVideoTextCells = 1200;
constexpr uint8_t kVideoSwitchListMax = 10;

typedef struct {
    uint16_t resx;
    uint16_t resy;
    uint32_t singleVramSize;
    uint8_t doubleBuffer;
    uint8_t doubleScanline;
    uint8_t textMode;
    uint8_t textRows;
    uint8_t textCols;
    uint8_t textLinesPerBuffer;
    uint16_t textCursor;
    uint8_t textFx;
    uint16_t textScrollTrigger;
    uint8_t pixelClock;
    uint16_t hsyncTimerPeriod;
    uint16_t hsyncPixelDmaStartOffset;
    uint16_t hsyncSyncLength;
    e_videoSyncPolarity hsyncPolarity;
    uint16_t vsyncTimerPeriod;
    uint16_t vsyncTimerPrescaler;
    uint16_t vsyncSyncLength;
    e_videoSyncPolarity vsyncPolarity;
    uint16_t lowerEndOfFrame;
    uint16_t hardwareResY;
    // Polled by the main loop while interrupts change it: every read is a memory read.
    volatile e_videoMode mode;
    uint8_t* vramTarget;
    uint8_t* vramDisplay;
    int16_t current_y;
    volatile int32_t current_frame;
    uint8_t tc_frame;
    uint8_t tc_sec;
    uint8_t tc_min;
    volatile uint8_t vblank_flag;
    uint8_t vblank;
    uint16_t switchToBwAtLine[kVideoSwitchListMax];
    uint8_t switchToBwAtLineSize;
    uint16_t switchToColorAtLine[kVideoSwitchListMax];
    uint8_t switchToColorAtLineSize;
} t_videoInstance;

static_assert(offsetof(t_videoInstance, singleVramSize) == 4 && offsetof(t_videoInstance, textCursor) == 14 &&
                  offsetof(t_videoInstance, textScrollTrigger) == 18 &&
                  offsetof(t_videoInstance, hsyncTimerPeriod) == 22 &&
                  offsetof(t_videoInstance, vsyncTimerPeriod) == 30 &&
                  offsetof(t_videoInstance, lowerEndOfFrame) == 38 && offsetof(t_videoInstance, mode) == 42,
              "video record layout");

extern t_videoInstance videoInstance;
// Frame buffers (SRAM1, read by the pixel DMA) and the text planes (core-coupled RAM).
extern uint8_t vram[kVideoVramSize];
extern char tram[kVideoTextCells];
extern uint8_t tram_fx[kVideoTextCells];

void videoInit(void);
void videoMode(e_videoMode videoMode);

inline void videoFlip(void) {
    uint8_t* temp = videoInstance.vramTarget;
    videoInstance.vramTarget = videoInstance.vramDisplay;
    videoInstance.vramDisplay = temp;
}

inline void videoClearVidmem(void) { memset(vram, 0, sizeof vram); }

inline void videoClearTextmem(void) {
    memset(tram, 0, sizeof tram);
    memset(tram_fx, 7, sizeof tram_fx);
}
