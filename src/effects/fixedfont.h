// The 8x16 fixed font: opaque text into a frame buffer, and the text mode's scan lines
// rendered in the line interrupt (one 64-bit load, AND and store per cell).
#pragma once
#include <stdint.h>
#include <string.h>

#include "effects/simple.h"
#include "video/video.h"

typedef struct {
    const uint8_t* fontData;
    uint8_t charHeight;
    uint8_t charWidth;
    uint16_t stride;  // bytes per bitmap row: 16 glyphs side by side
    const uint8_t* charData[256];
    uint64_t colormask_precalc[16];
} t_fixedFontInstance;

// The 16 text colours (CGA order) as pixel bytes.
extern const uint8_t colormask[16];
extern t_fixedFontInstance fixedFontInstanceVga;

void fixedFontInit(t_fixedFontInstance* fontInstance, const char* fontData, uint8_t charWidth, uint8_t charHeight);

inline void fixedFontDrawChar(t_fixedFontInstance* fontInstance, uint8_t* target, char c, uint16_t x, uint16_t y) {
    uint8_t code = uint8_t(c);
    boxBlit(target, fontInstance->fontData, videoInstance.resx, fontInstance->stride,
            uint16_t((code % 16) * fontInstance->charWidth), uint16_t((code / 16) * fontInstance->charHeight), x, y,
            fontInstance->charWidth, fontInstance->charHeight);
}

inline void fixedFontDrawString(t_fixedFontInstance* fontInstance, uint8_t* target, const char* string, uint16_t x,
                                uint16_t y) {
    for (; *string; ++string) {
        fixedFontDrawChar(fontInstance, target, *string, x, y);
        x = uint16_t(x + fontInstance->charWidth);
    }
}

// One scan line of one text row into the line buffer `target`: `data` and `data_fx` are
// the row's first cells in tram and tram_fx, `srcOffset` the glyph scan line x stride.
// Glyph rows and line buffers are 8-byte aligned.
__attribute__((always_inline)) inline void fixedFontDrawLine(t_fixedFontInstance* fontInstance, uint8_t* target, char* data, uint8_t* data_fx,
                              uint16_t srcOffset) {
    const uint8_t cols = videoInstance.textCols;
    const bool cursorShown = (videoInstance.current_frame & 32) != 0;
    const int cursorColumn = int(videoInstance.textCursor) - int(data - tram);
    uint8_t* out = static_cast<uint8_t*>(__builtin_assume_aligned(target, 8));
    for (int i = 0; i < cols; ++i) {
        const void* glyph = __builtin_assume_aligned(fontInstance->charData[uint8_t(data[i])] + srcOffset, 8);
        uint64_t pixels;
        memcpy(&pixels, glyph, 8);
        if (cursorShown && i == cursorColumn)
            pixels = ~uint64_t(0);
        else
            pixels &= fontInstance->colormask_precalc[data_fx[i] & 15];  // attributes are 0..15
        memcpy(out + 8 * i, &pixels, 8);
    }
}
