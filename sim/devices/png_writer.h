// PNG files of 8-bit RGB pictures.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace sim {

// Writes `rgb` (width x height x 3 bytes, rows top to bottom); false if the file cannot be
// written.
bool writeRgbPng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb);
// The same into an open file, which stays open.
bool writeRgbPng(std::FILE* file, int width, int height, const std::vector<uint8_t>& rgb);

}  // namespace sim
