// The test picture.
#include "effects/tests.h"

#include <string.h>

#include "effects/circle.h"
#include "effects/fixedfont.h"
#include "video/video.h"

namespace {

// Single-pixel vertical stripes, eight pixels per store.
constexpr uint8_t kStripes[8] = {0, 255, 0, 255, 0, 255, 0, 255};

// Pixel bytes hold red in bits 0-2, green in bits 3-5 and blue in bits 6-7 (the multipliers 1, 8
// and 64 of drawGradient); for example, 248 is green 7 (56) plus blue 3 (192).
constexpr uint8_t kBarColors[8] = {255, 63, 248, 56, 199, 7, 192, 0};
constexpr uint8_t kBarColorsInverted[8] = {0, 192, 7, 199, 56, 248, 63, 255};

// " M ☺ ☻ V A L I X ": codes 1 and 2 are the fixed font's smiley faces.
char testCaption[] = " M \x01 \x02 V A L I X ";
static_assert(sizeof testCaption == 18, "17 characters and the NUL");

inline uint8_t* pixelAddress(uint8_t* target, uint16_t x, uint16_t y) {
    return target + x + (uint32_t)y * videoInstance.resx;
}

// Writes stores groups of eight bytes from p. Callers divide a byte count by 8, so a remainder of
// fewer than eight bytes is left untouched.
inline void stripeStores(uint8_t* p, uint32_t stores) {
    for (uint32_t i = 0; i < stores; i++) memcpy(p + 8 * i, kStripes, 8);
}

// Copies the first row's width bytes into each of the next height rows.
void repeatFirstRow(uint8_t* first, uint16_t width, uint16_t height) {
    const uint16_t resx = videoInstance.resx;
    uint8_t* row = first;
    for (uint16_t j = 0; j < height; j++) {
        row += resx;
        memcpy(row, first, width);
    }
}

void colorbars(uint8_t* target, uint16_t x, uint16_t y, uint16_t width, uint16_t height, const uint8_t* colors) {
    uint8_t* first = pixelAddress(target, x, y);
    const uint8_t barWidth = (uint8_t)(width / 8);
    // Bars 0 to 6 get one byte more than barWidth, and the next bar, drawn after, overwrites it.
    // With width 256 each bar is 32 bytes and the offsets run from 0 to 224.
    for (uint8_t k = 0; k < 8; k++) {
        const uint8_t offset = (uint8_t)(k * barWidth);
        memset(first + offset, colors[k], k < 7 ? barWidth + 1u : barWidth);
    }
    repeatFirstRow(first, width, height);
}

}  // namespace

// The cast keeps lines * resx from overflowing 16 bits: 24 lines at resx 320 give 960 stores,
// 7,680 bytes.
void drawVerticalsNumLines(uint8_t* target, uint16_t lines) {
    stripeStores(target, (uint32_t)lines * videoInstance.resx / 8);
}

// rows counts bytes within each line, not lines: 32 gives four stores per line.
void drawVerticalsNumLinesRows(uint8_t* target, uint16_t lines, uint16_t rows) {
    const uint16_t resx = videoInstance.resx;
    for (uint16_t j = 0; j < lines; j++) stripeStores(target + (uint32_t)j * resx, rows / 8);
}

void drawColorbars(uint8_t* target, uint16_t x, uint16_t y, uint16_t width, uint16_t height) {
    colorbars(target, x, y, width, height, kBarColors);
}

void drawColorbarsInverted(uint8_t* target, uint16_t x, uint16_t y, uint16_t width, uint16_t height) {
    colorbars(target, x, y, width, height, kBarColorsInverted);
}

void drawGradient(uint8_t* target, uint16_t x, uint16_t y, uint16_t width, uint16_t height, uint8_t channel) {
    uint8_t multi, bits;
    switch (channel) {
        case 0: multi = 1, bits = 3; break;   // red
        case 1: multi = 8, bits = 3; break;   // green
        case 2: multi = 64, bits = 2; break;  // blue
        case 3: multi = 1, bits = 8; break;   // every byte value
        default: return;
    }
    // bars is 16-bit because channel 3 needs 1 << 8 = 256.
    const uint16_t bars = (uint16_t)(1u << bits);
    const float barWidth = (float)width / (float)bars;
    uint8_t* first = pixelAddress(target, x, y);
    for (uint16_t i = 0; i < bars; i++) {
        // Offsets come from the float width, so an uneven width spreads the truncation over the
        // bars. Channel 3 at width 256 gives bars 1.0 wide, with two bytes written at each offset
        // except the last.
        const uint32_t offset = (uint32_t)((float)i * barWidth);
        const uint32_t length = (uint32_t)(i + 1 < bars ? barWidth + 1.0f : barWidth);
        memset(first + offset, (uint8_t)(multi * i), length);
    }
    repeatFirstRow(first, width, height);
}

void drawGradients(uint8_t* target, uint16_t x, uint16_t y, uint16_t width, uint16_t height) {
    // Each band paints barHeight + 1 rows, so the next band overwrites its last row: height 56
    // gives bands of 14 starting at rows 59, 73, 87 and 101, and the last ends at row 115.
    const uint16_t barHeight = height / 4;
    for (uint8_t k = 0; k < 4; k++) drawGradient(target, x, (uint16_t)(y + k * barHeight), width, barHeight, k);
}

void drawAllColors4x1(uint8_t* target, uint16_t x, uint16_t y, uint8_t scale) {
    for (uint16_t j = 0; j < 8 * scale; j++) {
        uint8_t* row = pixelAddress(target, x, (uint16_t)(y + j));
        const uint8_t green = (uint8_t)((j / scale) % 8);
        for (uint16_t i = 0; i < 32 * scale; i++) {
            const uint16_t a = i / scale;
            // a runs from 0 to 31: a % 8 is red and a / 8 picks the blue block. With scale 8 the
            // grid is 256 x 64 pixels.
            row[i] = (uint8_t)((a % 8) + 8 * green + 64 * (a / 8));
        }
    }
}

void drawAllColors2x2(uint8_t* target, uint16_t x, uint16_t y, uint8_t scale) {
    for (uint16_t j = 0; j < 16 * scale; j++) {
        uint8_t* row = pixelAddress(target, x, (uint16_t)(y + j));
        const uint16_t b = j / scale;
        for (uint16_t i = 0; i < 16 * scale; i++) {
            const uint16_t a = i / scale;
            // Blue is a / 8 + 2 * (b / 8), with blocks 0 and 1 on top and 2 and 3 below; cell a 9,
            // b 10 gives 1 + 16 + 192 = 209.
            row[i] = (uint8_t)((a % 8) + 8 * (b % 8) + 64 * ((a / 8) + 2 * (b / 8)));
        }
    }
}

void drawVerticals(uint8_t* target) {
    stripeStores(target, videoInstance.singleVramSize / 8);
}

void drawVerticals2(uint8_t* target, uint16_t x, uint16_t y, uint16_t width, uint16_t height) {
    uint8_t* first = pixelAddress(target, x, y);
    for (uint16_t i = 0; i + 1 < width; i += 2) {
        first[i] = 255;
        first[i + 1] = 0;
    }
    repeatFirstRow(first, width, height);
}

// Later patterns overwrite earlier ones where they meet. The gradients take the last row of the
// colour bars, and the bottom stripes from row 215 take the last row of the inverted bars. The
// circle comes after the bands but before the side stripes, and the caption comes last.
void drawTestGraphic(uint8_t* target) {
    const uint16_t resx = videoInstance.resx;
    drawVerticalsNumLines(target, 24);
    drawColorbars(target, 32, 24, 256, 35);
    drawGradients(target, 32, 59, 256, 56);
    drawAllColors4x1(target, 32, 116, 8);
    drawColorbarsInverted(target, 32, 180, 256, 35);
    drawVerticalsNumLines(target + 215 * resx, 24);
    drawCircle(target, 160, 119, 100);
    drawVerticalsNumLinesRows(target + 24 * resx, 191, 32);
    drawVerticalsNumLinesRows(target + 24 * resx + 288, 191, 32);
    fixedFontDrawString(&fixedFontInstanceVga, target, testCaption, 92, 112);
}
