// Proportional bitmap fonts over a font strip: glyphs side by side in code order from 33 on,
// a marker row (row 0) with 255 in the first column of every glyph, glyph pictures in rows
// 1 .. charHeight, pixel byte 0 as background. Targets have the row stride videoInstance.resx.
// Nothing here clips; a code without a glyph draws nothing.
#pragma once
#include <stdint.h>
#include <string.h>

#include "video/video.h"

enum : uint8_t { FONT_MAX_CHARS = 64, FONT_FIRST_CODE = 33 };

typedef struct {
    uint8_t* targetVram;        // a target buffer; no operation uses it
    uint16_t targetVramStride;  // its stride; no operation uses it
    uint16_t charOffset[FONT_MAX_CHARS];  // strip column of each glyph's marker
    uint8_t charWidth[FONT_MAX_CHARS];    // glyph widths in pixels
    uint8_t numChars;                     // glyphs recorded
    uint16_t mapWidth;                    // strip width = bytes per strip row
    uint8_t charHeight;                   // strip height - 1
    const char* fontData;                 // the strip (not owned)
} t_fontInstance;

// Measures a mapWidth x mapHeight strip into the record: one glyph per marker, up to 64; a
// glyph that no later marker closes has width 0.
inline void fontInit(t_fontInstance* fontInstance, const char* fontData, uint16_t mapWidth, uint16_t mapHeight) {
    fontInstance->charHeight = (uint8_t)(mapHeight - 1);
    fontInstance->mapWidth = mapWidth;
    fontInstance->fontData = fontData;
    fontInstance->numChars = 0;
    memset(fontInstance->charWidth, 0, sizeof fontInstance->charWidth);
    const uint8_t* markers = (const uint8_t*)fontData;
    for (uint16_t x = 0; x < mapWidth; x++) {
        if (markers[x] != 255) continue;
        const uint8_t n = fontInstance->numChars;
        if (n > 0) fontInstance->charWidth[n - 1] = (uint8_t)(x - fontInstance->charOffset[n - 1]);
        if (n < FONT_MAX_CHARS) {
            fontInstance->charOffset[n] = x;
            fontInstance->numChars = (uint8_t)(n + 1);
        }
    }
}

// Glyph index of a code, or -1 when the font has no glyph for it.
inline int fontGlyphIndex(const t_fontInstance* fontInstance, uint8_t c) {
    const int k = (int)c - FONT_FIRST_CODE;
    return (k >= 0 && k < fontInstance->numChars && k < FONT_MAX_CHARS) ? k : -1;
}

// Width the scroller gives a character: 8 for space and control codes, else the glyph's width
// (0 for a code without a glyph).
inline uint8_t fontGetCharWidth(t_fontInstance* fontInstance, char c) {
    const uint8_t code = (uint8_t)c;
    if (code <= 32) return 8;
    const int k = fontGlyphIndex(fontInstance, code);
    return k < 0 ? 0 : fontInstance->charWidth[k];
}

// Draws glyph c opaque (background included) with strip row r on screen row y + r, for the
// rows 1 .. charHeight - 1; returns its width.
inline uint8_t fontRenderChar(t_fontInstance* fontInstance, uint8_t* target, uint8_t c, uint16_t x, uint16_t y) {
    const int k = fontGlyphIndex(fontInstance, c);
    if (k < 0) return 0;
    const uint8_t w = fontInstance->charWidth[k];
    const uint16_t resx = videoInstance.resx;
    const uint16_t mapWidth = fontInstance->mapWidth;
    const uint8_t* src = (const uint8_t*)fontInstance->fontData + fontInstance->charOffset[k];
    for (uint16_t r = 1; r < fontInstance->charHeight; r++)
        memcpy(target + x + (uint32_t)(y + r) * resx, src + (uint32_t)r * mapWidth, w);
    return w;
}

// Draws a NUL-terminated text from (x, y) rightwards: a space or control code advances 16
// columns; stops once x has reached the right edge (the last glyph may reach past it).
inline void fontRenderText(t_fontInstance* fontInstance, uint8_t* target, const char* text, uint16_t x, uint16_t y) {
    for (; *text != '\0'; text++) {
        const uint8_t c = (uint8_t)*text;
        if (c <= 32)
            x = (uint16_t)(x + 16);
        else
            x = (uint16_t)(x + fontRenderChar(fontInstance, target, c, x, y));
        if (x >= videoInstance.resx) return;
    }
}

// Draws column columnId of glyph c transparent into screen column x: strip row r lands on
// screen row y - 2 + r. A column past the strip's right edge draws nothing.
inline void fontRenderCharLine(t_fontInstance* fontInstance, uint8_t* target, uint8_t columnId, uint16_t x,
                               uint16_t y, uint8_t c) {
    const int k = fontGlyphIndex(fontInstance, c);
    if (k < 0) return;
    const uint32_t column = (uint32_t)fontInstance->charOffset[k] + columnId;
    if (column >= fontInstance->mapWidth) return;
    const uint16_t resx = videoInstance.resx;
    const uint16_t mapWidth = fontInstance->mapWidth;
    const uint8_t* src = (const uint8_t*)fontInstance->fontData + column;
    for (uint16_t r = 1; r < fontInstance->charHeight; r++) {
        const uint8_t v = src[(uint32_t)r * mapWidth];
        if (v != 0) target[x + (int32_t)(y - 2 + r) * resx] = v;
    }
}
