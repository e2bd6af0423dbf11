// The colour of a pixel byte on the video port: red bits 0-2, green 3-5, blue 6-7.
#pragma once
#include <cstdint>

namespace sim {

// Full-scale 8-bit RGB of a pixel byte.
inline void pixelByteToRgb(uint8_t v, uint8_t rgb[3]) {
    rgb[0] = uint8_t((v & 7) * 255 / 7);
    rgb[1] = uint8_t(((v >> 3) & 7) * 255 / 7);
    rgb[2] = uint8_t((v >> 6) * 255 / 3);
}

}  // namespace sim
