// Builds small module images for player tests.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "synths/modplayer/mod_format.h"

// Lays out a module file in memory: the zeroed header area up to kModPatterns31, then `patterns`
// pattern blocks, then whatever append() adds; each setter writes bytes at offsets from
// mod_format.h, and tests pass data() and size() to the player.
class ModImage {
public:
    // A 31-sample "M.K." image with `patterns` empty patterns and no sample data.
    explicit ModImage(int patterns = 1, int songLength = 1) : bytes(kModPatterns31 + kModPatternSize * patterns, 0) {
        std::memcpy(&bytes[kModTag], "M.K.", 4);
        // Stored in one byte, so a length above 255 keeps only its low eight bits.
        bytes[kSongHeader + kModSongLength] = (uint8_t)songLength;
    }

    // Here the header index counts from 0, while cell() counts samples from 1.
    void sample(int index, uint16_t words, uint8_t finetune, uint8_t volume, uint16_t loopStart = 0,
                uint16_t loopLength = 1) {
        const size_t h = kModSampleHeaders + kModSampleHeaderSize * index;
        word(h + kModSampleLength, words);
        bytes[h + kModSampleFinetune] = finetune;
        bytes[h + kModSampleVolume] = volume;
        word(h + kModSampleLoopStart, loopStart);
        word(h + kModSampleLoopLength, loopLength);
    }

    // Writes no terminator; the rest of the name field keeps its bytes, zero from construction.
    void name(int index, const std::string& text) { std::memcpy(&bytes[kModSampleHeaders + kModSampleHeaderSize * index], text.data(), text.size()); }

    void order(int pos, uint8_t pattern) { bytes[kSongHeader + kModOrderTable + pos] = pattern; }

    // sample counts from 1 (0 = none), period 0 = none.
    void cell(int pattern, int row, int ch, uint8_t sample, uint16_t period, uint8_t effect, uint8_t param) {
        const size_t c = kModPatterns31 + kModPatternSize * pattern + kModRowSize * row + kModCellSize * ch;
        // A sample number is split across bytes 0 and 2 and a 12-bit period across bytes 0 and 1:
        // sample 0x12, period 0x1AC, effect 0xC, param 0x40 give 0x11, 0xAC, 0x2C, 0x40.
        bytes[c] = (uint8_t)((sample & 0xF0) | ((period >> 8) & 0x0F));
        bytes[c + 1] = (uint8_t)(period & 0xFF);
        bytes[c + 2] = (uint8_t)(((sample & 0x0F) << 4) | (effect & 0x0F));
        bytes[c + 3] = param;
    }

    // Adds after the end of the image, so every pattern must already be in place.
    void append(const std::vector<int8_t>& data) {
        for (int8_t v : data) bytes.push_back((uint8_t)v);
    }

    const char* data() const { return reinterpret_cast<const char*>(bytes.data()); }
    uint32_t size() const { return (uint32_t)bytes.size(); }

    std::vector<uint8_t> bytes;

private:
    static constexpr size_t kSongHeader = kModSampleHeaders + 31 * kModSampleHeaderSize;
    // High byte first: 0x1234 is stored as 0x12, 0x34.
    void word(size_t at, uint16_t v) {
        bytes[at] = (uint8_t)(v >> 8);
        bytes[at + 1] = (uint8_t)(v & 0xFF);
    }
};
