/*
 * Fills a fixed font record for a bitmap of 16 glyphs per row, precomputing every code's glyph
 * address and every colour's eight-byte mask for the scan-line renderer.
 */
#include "effects/fixedfont.h"

const uint8_t colormask[16] = {0x00, 0x80, 0x28, 0xA8, 0x05, 0x85, 0x15, 0xAD,
                               0x52, 0xD2, 0x7A, 0xFA, 0x57, 0xD7, 0x7F, 0xFF};

void fixedFontInit(t_fixedFontInstance* fontInstance, const char* fontData, uint8_t charWidth, uint8_t charHeight) {
    fontInstance->charHeight = charHeight;
    fontInstance->charWidth = charWidth;
    fontInstance->fontData = reinterpret_cast<const uint8_t*>(fontData);
    fontInstance->stride = uint16_t(charWidth * 16);
    // Code c sits in glyph row c / 16 and column c % 16: with 8x16 glyphs, code 65 starts at 4 *
    // 128 * 16 + 8 = 8200.
    for (int c = 0; c < 256; ++c)
        fontInstance->charData[c] = fontInstance->fontData + (c / 16) * fontInstance->stride * charHeight +
                                    (c % 16) * charWidth;
    // The multiplication copies the colour byte into all eight bytes: 0x28 becomes
    // 0x2828282828282828.
    for (int j = 0; j < 16; ++j) fontInstance->colormask_precalc[j] = uint64_t(colormask[j]) * 0x0101010101010101ull;
}
