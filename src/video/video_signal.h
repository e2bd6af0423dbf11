// The software VGA signal: the line timer TIM1 (horizontal sync, line interrupt, pixel
// start), the pixel timer TIM8 pacing DMA2 Stream 1 into the pixel port PE0-PE7, and the
// frame timer TIM3 (vertical sync, frame interrupt).
#pragma once
#include <stdint.h>

#include "effects/fixedfont.h"
#include "misc.h"
#include "stm32f4xx.h"
#include "stm32f4xx_dma.h"
#include "stm32f4xx_gpio.h"
#include "stm32f4xx_rcc.h"
#include "stm32f4xx_tim.h"
#include "video/video.h"

// Line count of the line interrupt's compare (channel 2).
constexpr uint16_t kVideoLineInterruptCount = 50;
// Line number the frame interrupt restarts the count at.
constexpr int16_t kVideoFirstLine = -35;

// Text path of the line interrupt: the current text row and glyph scan line.
extern char* textRowPointer;
extern uint8_t* textRowPointerFx;
extern uint16_t textBitmapOffset;

void RGB_GPIO_Config(void);
void VideoSwitch_GPIO_Config(void);
void HSYNC_GPIO_Config(void);
void VSYNC_GPIO_Config(void);
void Pixel_DMA_Config(uint16_t pixelDmaLength, uint8_t pixelDmaTimerPeriod);
void HSYNC_TIMER_Config(uint16_t pixelDmaStartOffset, uint16_t hsyncTimerPeriod, uint16_t hsyncSyncLength,
                        e_videoSyncPolarity syncPolarity);
void VSYNC_TIMER_Config(uint16_t vsyncTimerPeriod, uint16_t vsyncTimerPrescaler, uint16_t vsyncSyncLength,
                        e_videoSyncPolarity syncPolarity);

extern "C" void TIM1_CC_IRQHandler(void);
extern "C" void DMA2_Stream1_IRQHandler(void);
extern "C" void TIM3_IRQHandler(void);

// The pixel stream reads the line in words through its FIFO and writes bytes.
constexpr uint32_t kVideoPixelStreamCr = DMA_Channel_7 | DMA_Priority_VeryHigh | DMA_MemoryInc_Enable |
                                         DMA_DIR_MemoryToPeripheral | DMA_IT_TC | DMA_MemoryDataSize_Word;

// The line interrupt's steps are expanded into it: no calls on its critical path.

// Arms the pixel stream for one line of `resx` bytes from `addr`. The pixel timer waits
// for the line's pixel start: in the blank lines before the picture the pixel start
// triggers it with no line to end it, so it is stopped here before its count is reset.
__attribute__((always_inline)) inline void videoPrepLineDma(uint32_t addr) {
    DMA2_Stream1->M0AR = addr;
    DMA2_Stream1->NDTR = videoInstance.resx;
    DMA2_Stream1->CR |= kVideoPixelStreamCr;
    DMA2_Stream1->CR |= DMA_SxCR_EN;
    TIM8->CR1 &= ~TIM_CR1_CEN;
    TIM8->CNT = 0;
}

inline uint32_t videoAddress(const volatile void* p) { return uint32_t(reinterpret_cast<uintptr_t>(p)); }

// End of the picture: blank the port, the line interrupt off until the next frame.
__attribute__((always_inline)) inline void videoEndOfPicture(void) {
    GPIOE->ODR = 0;
    TIM_ITConfig(TIM1, TIM_IT_CC2, DISABLE);
}

__attribute__((always_inline)) inline void HsyncIsrPixelMode(void) {
    t_videoInstance& v = videoInstance;
    int16_t y = v.current_y;
    if (y < 0) return;
    if (y < int(v.hardwareResY)) {
        uint8_t* dma_start = v.vramDisplay + uint32_t(v.resx) * uint32_t(y >> v.doubleScanline);
        videoPrepLineDma(videoAddress(dma_start));
    } else if (y < int(v.lowerEndOfFrame)) {
        videoEndOfPicture();
        v.vblank_flag = 1;
    }
}

__attribute__((always_inline)) inline void HsyncIsrTextMode(void) {
    t_videoInstance& v = videoInstance;
    int16_t display_y = v.current_y;
    int render_y = display_y + 1;
    if (render_y < 0) return;
    if (display_y >= 0 && display_y < int(v.hardwareResY))
        videoPrepLineDma(videoAddress(v.vramDisplay));
    else if (display_y >= int(v.hardwareResY) && display_y < int(v.lowerEndOfFrame))
        videoEndOfPicture();
    if (render_y >= int(v.hardwareResY)) {
        v.vblank_flag = 1;
        return;
    }
    if ((render_y & 15) == 0) {
        uint16_t textRowOffset = uint16_t(v.textCols * (render_y >> 4));
        textRowPointer = tram + textRowOffset;
        textRowPointerFx = tram_fx + textRowOffset;
        textBitmapOffset = 0;
    }
    fixedFontDrawLine(&fixedFontInstanceVga, v.vramTarget, textRowPointer, textRowPointerFx, textBitmapOffset);
    textBitmapOffset = uint16_t(textBitmapOffset + fixedFontInstanceVga.stride);
    videoFlip();
}
