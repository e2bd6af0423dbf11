// The 8x16 fixed font in code-page-437 order, made by tools/fonts/gen_font_vga8x16.py:
// a 128x256 picture, one byte per pixel (0 or 255), glyph c in cell row c / 16, column
// c mod 16; 32,768 bytes and a terminating 0.
#pragma once

constexpr unsigned kFontVga8x16Size = 32769;
extern const char font_vga8x16[kFontVga8x16Size];
