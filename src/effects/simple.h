// Frame-buffer primitives: whole-frame copies and clears, pixels, vertical runs, boxes, blits.
// Pixel (x, y) of a buffer is the byte at x + y * videoInstance.resx; the geometry is read
// from the video record at every call. Nothing here clips: callers keep every pixel inside
// the buffer they pass.
#pragma once
#include <stdint.h>
#include <string.h>

#include "video/video.h"

// colorDim[L][v]: the 3-bit channel value v seen at intensity level L (0 off .. 7 full).
extern const uint8_t colorDim[8][8];

// Whole frames: singleVramSize bytes from target.
void showImage(uint8_t* target, const char* image);
void blankScreen(uint8_t* target);
void blankScreenColor(uint8_t* target, uint8_t c);

// len pixels of column x: rows y .. y + len - 1 (down), y .. y - len + 1 (up),
// y - len .. y + len - 1 (symmetric, 2 * len pixels).
void drawVerticalLineDown(uint8_t* target, uint8_t c, uint16_t x, uint16_t y, uint16_t len);
void drawVerticalLineUp(uint8_t* target, uint8_t c, uint16_t x, uint16_t y, uint16_t len);
void drawVerticalLineSym(uint8_t* target, uint8_t c, uint16_t x, uint16_t y, uint16_t len);

// Solid width x height box with its top-left pixel at (x, y).
void drawSolid(uint8_t* target, uint8_t c, uint16_t x, uint16_t y, uint16_t width, uint16_t height);
void drawSolid8(uint8_t* target, uint8_t c, uint16_t x, uint16_t y, uint8_t width, uint8_t height);

inline void drawPixel(uint8_t* target, uint16_t x, uint16_t y, uint8_t c) {
    target[x + (uint32_t)y * videoInstance.resx] = c;
}

// Opaque copy of the w x h box at (sx, sy) of src to (tx, ty) of target; every byte, 0 included.
inline void boxBlit(uint8_t* target, const uint8_t* src, uint16_t targetStride, uint16_t srcStride,
                    uint16_t sx, uint16_t sy, uint16_t tx, uint16_t ty, uint16_t w, uint16_t h) {
    const uint8_t* s = src + sx + (uint32_t)sy * srcStride;
    uint8_t* t = target + tx + (uint32_t)ty * targetStride;
    for (uint16_t row = 0; row < h; row++) {
        memcpy(t, s, w);
        if (row + 1 < h) {
            s += srcStride;
            t += targetStride;
        }
    }
}

// Copies the densely stored w x h picture sourceBlob to (tx, ty) of the render buffer; 0 bytes
// are transparent. The picture is always read from its first byte: sx and sy select nothing.
inline void blobBlitTransparent(const uint8_t* sourceBlob, uint16_t sx, uint16_t sy, uint16_t tx, uint16_t ty,
                                uint16_t w, uint16_t h) {
    (void)sx;
    (void)sy;
    uint8_t* row = videoInstance.vramTarget + tx + (uint32_t)ty * videoInstance.resx;
    for (uint16_t j = 0; j < h; j++) {
        for (uint16_t i = 0; i < w; i++) {
            const uint8_t v = *sourceBlob++;
            if (v != 0) row[i] = v;
        }
        if (j + 1 < h) row += videoInstance.resx;
    }
}
