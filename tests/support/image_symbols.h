// Symbols of a chip image the tests need.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>

#include "cpu/elf_image.h"

// The address of symbol `name` (code without its Thumb bit); the test fails when the image
// lacks it.
inline uint32_t symbolAddress(const sim::ElfImage& image, const char* name) {
    const sim::ElfImage::Symbol* s = image.symbol(name);
    EXPECT_NE(s, nullptr) << "no symbol " << name << " in the image";
    return s ? s->address() : 0;
}
