// The test picture of the test mode and its patterns: stripes at single-pixel pitch, colour
// bars, gradients of each channel, all 256 pixel values, a colour matrix, a circle, a caption.
// Rows are resx bytes apart; the picture itself is laid out for a 320x240 frame.
#pragma once
#include <stdint.h>

// The whole test picture (rows 0 to 238; row 239 is left as it is).
void drawTestGraphic(uint8_t* target);

// Stripes 0, 255, 0, 255, ... over lines whole rows from target.
void drawVerticalsNumLines(uint8_t* target, uint16_t lines);
// Stripes over the first (rows / 8) * 8 bytes of each of lines rows from target.
void drawVerticalsNumLinesRows(uint8_t* target, uint16_t lines, uint16_t rows);
// Eight colour bars (white, yellow, cyan, green, magenta, red, blue, black) over width columns
// from (x, y), height + 1 rows; the inverted form in the reverse order.
void drawColorbars(uint8_t* target, uint16_t x, uint16_t y, uint16_t width, uint16_t height);
void drawColorbarsInverted(uint8_t* target, uint16_t x, uint16_t y, uint16_t width, uint16_t height);
// One gradient band of height + 1 rows: channel 0 red, 1 green, 2 blue levels, 3 every byte
// value; another channel draws nothing.
void drawGradient(uint8_t* target, uint16_t x, uint16_t y, uint16_t width, uint16_t height, uint8_t channel);
// The four gradient bands stacked, height / 4 rows apart.
void drawGradients(uint8_t* target, uint16_t x, uint16_t y, uint16_t width, uint16_t height);
// All 256 colours as 32 x 8 cells of scale x scale pixels (red across, green down, blue in
// four blocks side by side).
void drawAllColors4x1(uint8_t* target, uint16_t x, uint16_t y, uint8_t scale);
// All 256 colours as 16 x 16 cells (blue in four blocks, two by two).
void drawAllColors2x2(uint8_t* target, uint16_t x, uint16_t y, uint8_t scale);
// Stripes over the whole frame.
void drawVerticals(uint8_t* target);
// A width x (height + 1) box of 255, 0 stripes, white first.
void drawVerticals2(uint8_t* target, uint16_t x, uint16_t y, uint16_t width, uint16_t height);
