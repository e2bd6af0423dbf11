// Saves pixel bytes (red bits 0-2, green 3-5, blue 6-7) as a PNG picture for a person to look at.
#pragma once
#include <png.h>
#include <stdint.h>
#include <stdio.h>

#include <string>
#include <vector>

// Full-scale RGB of a pixel byte.
inline void pixelByteToRgb(uint8_t v, uint8_t rgb[3]) {
    rgb[0] = (uint8_t)((v & 7) * 255 / 7);
    rgb[1] = (uint8_t)(((v >> 3) & 7) * 255 / 7);
    rgb[2] = (uint8_t)((v >> 6) * 255 / 3);
}

// Writes width x height pixel bytes (rows stride bytes apart), each enlarged to scale x scale.
inline bool savePixelPng(const std::string& path, const uint8_t* pixels, int width, int height, int stride,
                         int scale = 1) {
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, width * scale, height * scale, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<uint8_t> row((size_t)width * scale * 3);
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            uint8_t rgb[3];
            pixelByteToRgb(pixels[x + (size_t)y * stride], rgb);
            for (int s = 0; s < scale; s++)
                for (int c = 0; c < 3; c++) row[((size_t)x * scale + s) * 3 + c] = rgb[c];
        }
        for (int s = 0; s < scale; s++) png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return fclose(f) == 0;
}
