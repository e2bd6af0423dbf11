/*
 * Writes 8-bit RGB pictures as PNG files through libpng. The path overload opens the file and
 * passes it to the FILE overload, which checks the size, builds libpng's write state, writes the
 * header and every row, and flushes.
 */
#include "png_writer.h"

#include <png.h>

#include <cstdio>
#include <memory>

namespace sim {

bool writeRgbPng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb) {
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), std::fclose);
    if (!file) return false;
    return writeRgbPng(file.get(), width, height, rgb);
}

bool writeRgbPng(std::FILE* file, int width, int height, const std::vector<uint8_t>& rgb) {
    // A buffer may be longer than the picture, and its tail is then ignored; a 328 x 480 picture
    // needs 472,320 bytes.
    if (width <= 0 || height <= 0 || rgb.size() < size_t(width) * size_t(height) * 3) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    // libpng reports later errors by longjmp back to this point, so any failure in the writing
    // below frees both structs here and returns false.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y)
        png_write_row(png, const_cast<png_bytep>(rgb.data() + size_t(y) * size_t(width) * 3));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // The file stays open, so only the flush shows whether the buffered bytes reached it.
    return std::fflush(file) == 0;
}

}  // namespace sim
