/*
 * Brings up and switches the video output. videoInit configures the pixel, switch and sync pins,
 * resets the shared videoInstance record and loads the 8x16 font. For a new table mode, videoMode
 * clears picture and text memory, fills the record with common timing and overlays one kModes row.
 * It then programs the pixel DMA, the line timer TIM1 and the frame timer TIM3 from the record and
 * starts both timers. The line and frame interrupts read and update the same record.
 */
#include "video/video.h"

#include "effects/fixedfont.h"
#include "fonts/font_vga8x16.h"
#include "platform_reg.h"
#include "video/video_signal.h"

t_videoInstance videoInstance;
t_fixedFontInstance fixedFontInstanceVga;
// The 8-byte alignment, together with table offsets 56000 and 5120 that are multiples of 8, keeps
// every buffer start word-aligned for the pixel DMA's word reads.
uint8_t vram[kVideoVramSize] PLATFORM_SRAM1 __attribute__((aligned(8)));
char tram[kVideoTextCells] PLATFORM_CCMRAM;
uint8_t tram_fx[kVideoTextCells] PLATFORM_CCMRAM;

namespace {

struct ModeRow {
    uint16_t resx, resy, hardwareResY;
    uint8_t doubleScanline, doubleBuffer, vblank;
    uint16_t pixelDmaStartOffset;
    uint32_t displayOffset;  // vramDisplay - vram
    uint32_t singleVramSize;
};

// In the double-buffered rows the display buffer starts 56000 bytes (280 x 200) after the target,
// so the two buffers that videoFlip swaps fill the 112000 bytes of vram.
constexpr ModeRow kModes[] = {
    /* V280x200x8D  */ {280, 200, 400, 1, 1, 0, 1200, 56000, 56000},
    /* V280x200x8VD */ {280, 200, 400, 1, 1, 1, 1200, 56000, 56000},
    /* V320x240x8   */ {320, 240, 480, 1, 0, 0, 961, 0, 76800},
    /* V320x240x8V  */ {320, 240, 480, 1, 0, 1, 961, 0, 76800},
    /* V280x400x8   */ {280, 400, 400, 0, 0, 0, 1200, 0, 112000},
    /* V280x400x8V  */ {280, 400, 400, 0, 0, 1, 1200, 0, 112000},
    /* V400LINE_FREERUN: only stored */ {0, 0, 0, 0, 0, 0, 0, 0, 0},
    /* VT40x30      */ {320, 480, 480, 0, 0, 0, 961, 5120, 5120},
};
static_assert(sizeof kModes / sizeof kModes[0] == VT40x30 + 1, "one row per mode");

}  // namespace

void videoInit(void) {
    RGB_GPIO_Config();
    VideoSwitch_GPIO_Config();
    HSYNC_GPIO_Config();
    VSYNC_GPIO_Config();

    t_videoInstance& v = videoInstance;
    v.current_y = -100;
    // The frame interrupt increments current_frame, so the first frame counts as 0.
    v.current_frame = -1;
    v.vblank_flag = 1;
    v.vblank = 1;
    v.tc_frame = v.tc_min = v.tc_sec = 0;
    v.switchToBwAtLineSize = v.switchToColorAtLineSize = 0;
    // UNINITIALIZED matches no real mode, so the first videoMode call is never skipped by the
    // same-mode return.
    v.mode = UNINITIALIZED;

    fixedFontInit(&fixedFontInstanceVga, font_vga8x16, 8, 16);
}

void videoMode(e_videoMode videoMode) {
    t_videoInstance& v = videoInstance;
    if (videoMode == v.mode) return;
    v.mode = videoMode;
    // The mode is recorded, but memory, the record and the timers keep their previous settings.
    if (videoMode == V400LINE_FREERUN) return;

    videoClearVidmem();
    videoClearTextmem();

    v.hsyncPixelDmaStartOffset = 1200;
    v.pixelClock = 12;
    v.hsyncTimerPeriod = kVideoHsyncTimerPeriod;
    v.hsyncSyncLength = 641;
    v.hsyncPolarity = NEGATIVE;
    v.vsyncPolarity = NEGATIVE;
    v.doubleBuffer = 0;
    v.textMode = 0;
    v.textRows = 0;
    v.textCols = 0;
    v.textCursor = 0;
    v.vblank = 0;
    v.vsyncTimerPeriod = kVideoVsyncTimerPeriod;
    v.vsyncTimerPrescaler = kVideoVsyncTimerPrescaler;
    v.vsyncSyncLength = 51;
    v.doubleScanline = 1;
    v.textFx = 7;
    v.lowerEndOfFrame = 488;

    // Not a mode: the caller stops here.
    if (videoMode > VT40x30)
        for (;;) PLATFORM_IDLE();

    const ModeRow& row = kModes[videoMode];
    v.resx = row.resx;
    v.resy = row.resy;
    v.hardwareResY = row.hardwareResY;
    v.doubleScanline = row.doubleScanline;
    v.doubleBuffer = row.doubleBuffer;
    v.vblank = row.vblank;
    v.hsyncPixelDmaStartOffset = row.pixelDmaStartOffset;
    v.vramTarget = vram;
    v.vramDisplay = vram + row.displayOffset;
    v.singleVramSize = row.singleVramSize;
    if (videoMode == VT40x30) {
        v.textMode = 1;
        v.textRows = 30;
        v.textCols = 40;
        v.textLinesPerBuffer = 1;
        // 40 x 30 = 1200 cells fill tram, and 1160 = 29 x 40 is the first cell of the last row.
        v.textScrollTrigger = 1160;
    }

    // Pixel_DMA_Config reads vramDisplay as the DMA source, so the buffer pointers must be set
    // before this call.
    Pixel_DMA_Config(v.resx, v.pixelClock);
    HSYNC_TIMER_Config(v.hsyncPixelDmaStartOffset, v.hsyncTimerPeriod, v.hsyncSyncLength, v.hsyncPolarity);
    VSYNC_TIMER_Config(v.vsyncTimerPeriod, v.vsyncTimerPrescaler, v.vsyncSyncLength, v.vsyncPolarity);
    // HSYNC_TIMER_Config leaves TIM1 disabled, so both timers start only here.
    TIM_Cmd(TIM3, ENABLE);
    TIM_Cmd(TIM1, ENABLE);
}
