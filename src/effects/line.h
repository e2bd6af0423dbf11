// Line rasterisers: Wu's anti-aliased line in colour and in intensity levels, Bresenham's
// line, and a three-pixel-wide Gupta-Sproull line. Pixel (x, y) is the byte at
// target + x + y * videoInstance.resx. Every rasteriser includes both end points; nothing clips.
#pragma once
#include <stdint.h>

// Anti-aliased line in colour (r, g, b), each channel 0..7 (a channel above 7 is dimmed as 7).
void drawWuLineColor(uint8_t* target, int16_t x0, int16_t y0, int16_t x1, int16_t y1, uint8_t r, uint8_t g,
                     uint8_t b);
// The same pixels as drawWuLineColor, but only those inside the resx x resy frame at target
// are stored: for end points that may leave the frame.
void drawWuLineColorClipped(uint8_t* target, int16_t x0, int16_t y0, int16_t x1, int16_t y1, uint8_t r,
                            uint8_t g, uint8_t b);
// The same geometry, writing the intensity levels 0..7 as pixel bytes.
void drawWuLine(uint8_t* target, int16_t x0, int16_t y0, int16_t x1, int16_t y1);
// One-pixel-wide line in the byte color.
void drawLine(uint8_t* target, uint16_t xstart, uint16_t ystart, uint16_t xend, uint16_t yend, uint8_t color);
// Three-pixel-wide anti-aliased line in intensity levels; the side pixels lie one pixel beyond
// the end points in the minor direction.
void drawLineAA(uint8_t* target, int16_t x0, int16_t y0, int16_t x1, int16_t y1);

// Stores at target the intensity level of a pixel at distance from the ideal line
// (0 for a distance that is not a number or too far).
void DrawPixelD(uint8_t* target, float distance);

inline int sgn(int x) {
    return (x > 0) - (x < 0);
}

inline uint16_t iabs(int16_t x) {
    return (uint16_t)(x < 0 ? -x : x);
}
