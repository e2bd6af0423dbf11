// Sine scroller: one line of text moving right to left across the screen width, one column per
// frame, every column lifted or lowered along a sine wave that travels with the frame counter.
// Glyph columns are drawn transparent with fontRenderCharLine.
#pragma once
#include <stdint.h>
#include <string.h>

#include "arm_math.h"
#include "effects/font.h"
#include "video/video.h"

typedef struct {
    t_fontInstance* fontInstance;  // not owned
    uint32_t pixelPosition;        // columns scrolled since the last start, 0 during the entry
    const char* text;              // NUL-terminated, at most 255 characters (not owned)
    uint32_t textLen;
    uint8_t currentFrac;           // column within the leftmost character
    int32_t textPosition;          // index of the leftmost character
    int32_t currentStartPause;     // frames left of the entry phase
} t_scrollerInstance;

// Binds text and font; the entry from the right edge lasts videoInstance.resx frames, so the
// video mode must be selected first.
inline void scrollerInit(t_scrollerInstance* scrollerInstance, t_fontInstance* fontInstance, const char* text) {
    scrollerInstance->pixelPosition = 0;
    scrollerInstance->textPosition = 0;
    scrollerInstance->currentFrac = 0;
    scrollerInstance->text = text;
    scrollerInstance->fontInstance = fontInstance;
    scrollerInstance->textLen = (uint32_t)strlen(text);
    scrollerInstance->currentStartPause = videoInstance.resx;
}

// Rows by which screen column s is moved: 30 sin(2 pi s / resx + frame / 15), truncated.
inline int scrollerWaveOffset(int32_t s) {
    const float a = (float)s / (float)videoInstance.resx;
    const float b = (float)((double)a * 6.28);
    const float phase = (float)((double)b + (double)videoInstance.current_frame / 15.0);
    return (int)(30.0f * arm_sin_f32(phase));
}

// Width of the character at index p; every position at or past the end of the text is a blank.
inline uint8_t scrollerCharWidth(const t_scrollerInstance* scrollerInstance, uint32_t p) {
    if (p >= scrollerInstance->textLen) return 8;
    return fontGetCharWidth(scrollerInstance->fontInstance, scrollerInstance->text[p]);
}

// Draws the visible columns: screen columns 1 .. resx - 1 (during the entry only those right of
// currentStartPause), starting with column currentFrac of character textPosition.
inline void scrollerRenderClippedText(t_scrollerInstance* scrollerInstance, uint8_t* target, int16_t startx,
                                      int16_t endx, uint16_t y) {
    int32_t s = scrollerInstance->currentStartPause + 1;
    uint8_t f = scrollerInstance->currentFrac;
    uint8_t p = (uint8_t)scrollerInstance->textPosition;
    int32_t c = startx;
    if (scrollerInstance->currentStartPause > 0) c = scrollerInstance->currentStartPause;
    for (; c <= (int32_t)endx - 2; c++) {
        if (c > 0 && p < scrollerInstance->textLen && (uint8_t)scrollerInstance->text[p] > 32) {
            const int w = scrollerWaveOffset(s);
            fontRenderCharLine(scrollerInstance->fontInstance, target, f, (uint16_t)s, (uint16_t)(y + w),
                               (uint8_t)scrollerInstance->text[p]);
        }
        f++;
        if (f > scrollerCharWidth(scrollerInstance, p)) {
            p++;
            f = 0;
        }
        s++;
    }
}

// Draws the scroller around row y and moves it on by one column (x is not used: the scroller
// spans the screen width). Frames in which it is not rendered do not move it.
inline void scrollerRender(t_scrollerInstance* scrollerInstance, uint8_t* target, uint16_t x, uint16_t y) {
    (void)x;
    const uint16_t resx = videoInstance.resx;
    scrollerRenderClippedText(scrollerInstance, target, (int16_t)scrollerInstance->pixelPosition,
                              (int16_t)(scrollerInstance->pixelPosition + resx), y);
    if (scrollerInstance->currentStartPause > 0) {
        scrollerInstance->currentStartPause--;
        return;
    }
    scrollerInstance->pixelPosition++;
    scrollerInstance->currentFrac++;
    if (scrollerInstance->currentFrac > scrollerCharWidth(scrollerInstance, (uint32_t)scrollerInstance->textPosition)) {
        scrollerInstance->textPosition++;
        scrollerInstance->currentFrac = 0;
    }
    if (scrollerInstance->textPosition > (int32_t)scrollerInstance->textLen) {
        scrollerInstance->pixelPosition = 0;
        scrollerInstance->currentFrac = 0;
        scrollerInstance->textPosition = 0;
        scrollerInstance->currentStartPause = resx;
    }
}
