// Frame-buffer primitives: whole-frame copies and clears, pixels, vertical runs, boxes, blits.
// Nothing here clips: callers keep every pixel inside the buffer they pass.
#pragma once
#include <stdint.h>
#include <string.h>

// colorDim[L][v]: the 3-bit channel value v seen at intensity level L (0 off .. 7 full).
extern const uint8_t colorDim[8][8];

// Opaque copy of the w x h box at (sx, sy) of src to (tx, ty) of target; every byte, 0 included.
inline void boxBlit(uint8_t* target, const uint8_t* src, uint16_t targetStride, uint16_t srcStride,
                    uint16_t sx, uint16_t sy, uint16_t tx, uint16_t ty, uint16_t w, uint16_t h) {
    const uint8_t* s = src + sx + (uint32_t)sy * srcStride;
    uint8_t* t = target + tx + (uint32_t)ty * targetStride;
    for (uint16_t row = 0; row < h; row++) {
        memcpy(t, s, w);
        s += srcStride;
        t += targetStride;
    }
}
