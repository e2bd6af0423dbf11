// The fixed font's glyphs, read from its bitmap.
#pragma once
#include <cstddef>
#include <cstdint>

#include "fonts/font_vga8x16.h"

// Pixel (x, y) of glyph c.
inline uint8_t glyphPixel(uint8_t c, int x, int y) {
    return uint8_t(font_vga8x16[(size_t(c / 16) * 16 + size_t(y)) * 128 + size_t(c % 16) * 8 + size_t(x)]);
}
