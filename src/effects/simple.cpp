// Frame-buffer primitives and the colour dimming table.
#include "effects/simple.h"

// Hand-set levels, not a formula: row 4 maps 4, 5 and 6 all to 3.
const uint8_t colorDim[8][8] = {
    {0, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 1, 1, 1, 1},
    {0, 0, 1, 1, 1, 1, 2, 2},
    {0, 0, 1, 1, 2, 2, 3, 3},
    {0, 1, 1, 2, 3, 3, 3, 4},
    {0, 1, 2, 2, 3, 3, 4, 5},
    {0, 1, 2, 3, 4, 4, 5, 6},
    {0, 1, 2, 3, 4, 5, 6, 7},
};

void showImage(uint8_t* target, const char* image) {
    memcpy(target, image, videoInstance.singleVramSize);
}

void blankScreen(uint8_t* target) {
    memset(target, 0, videoInstance.singleVramSize);
}

void blankScreenColor(uint8_t* target, uint8_t c) {
    memset(target, c, videoInstance.singleVramSize);
}

// Writes len pixels from p, stepping by step bytes between them (never past the last one).
static void verticalRun(uint8_t* p, int32_t step, uint8_t c, uint16_t len) {
    while (len != 0) {
        *p = c;
        if (--len != 0) p += step;
    }
}

void drawVerticalLineDown(uint8_t* target, uint8_t c, uint16_t x, uint16_t y, uint16_t len) {
    const uint16_t resx = videoInstance.resx;
    verticalRun(target + x + (uint32_t)y * resx, resx, c, len);
}

void drawVerticalLineUp(uint8_t* target, uint8_t c, uint16_t x, uint16_t y, uint16_t len) {
    const uint16_t resx = videoInstance.resx;
    verticalRun(target + x + (uint32_t)y * resx, -(int32_t)resx, c, len);
}

void drawVerticalLineSym(uint8_t* target, uint8_t c, uint16_t x, uint16_t y, uint16_t len) {
    const uint16_t resx = videoInstance.resx;
    verticalRun(target + x + (int32_t)(y - len) * resx, resx, c, (uint16_t)(2 * len));
}

void drawSolid(uint8_t* target, uint8_t c, uint16_t x, uint16_t y, uint16_t width, uint16_t height) {
    const uint16_t resx = videoInstance.resx;
    uint8_t* p = target + x + (uint32_t)y * resx;
    for (uint16_t row = 0; row < height; row++) {
        memset(p, c, width);
        if (row + 1 < height) p += resx;
    }
}

void drawSolid8(uint8_t* target, uint8_t c, uint16_t x, uint16_t y, uint8_t width, uint8_t height) {
    // From the end of one filled run to the start of the next.
    const uint16_t step = (uint16_t)(videoInstance.resx - width);
    uint8_t* p = target + x + (uint32_t)y * videoInstance.resx;
    for (uint8_t row = 0; row < height; row++) {
        memset(p, c, width);
        p += width;
        if (row + 1 < height) p += step;
    }
}
