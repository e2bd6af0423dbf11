// Saves pixel bytes (red bits 0-2, green 3-5, blue 6-7) as a PNG picture for a person to look at.
#pragma once
#include <stdint.h>

#include <string>
#include <vector>

#include "devices/pixel_byte.h"
#include "devices/png_writer.h"

// Writes width x height pixel bytes (rows stride bytes apart), each enlarged to scale x scale.
inline bool savePixelPng(const std::string& path, const uint8_t* pixels, int width, int height, int stride,
                         int scale = 1) {
    const size_t w = (size_t)width * scale, h = (size_t)height * scale;
    std::vector<uint8_t> rgb(w * h * 3);
    for (size_t y = 0; y < h; y++)
        for (size_t x = 0; x < w; x++) sim::pixelByteToRgb(pixels[x / scale + y / scale * stride], &rgb[(y * w + x) * 3]);
    return sim::writeRgbPng(path, (int)w, (int)h, rgb);
}
