// A test buffer with guard zones on both sides: a drawing call that writes one byte outside
// the part it was given shows up in guardsIntact().
#pragma once
#include <stddef.h>
#include <stdint.h>
#include <string.h>
#include <memory>
#include <vector>

class GuardedBuffer {
public:
    static constexpr size_t kGuard = 4096;
    static constexpr uint8_t kGuardByte = 0xA5;

    explicit GuardedBuffer(size_t size, uint8_t fill = 0)
        : size_(size), bytes_(size + 2 * kGuard, kGuardByte) {
        memset(data(), fill, size);
    }

    uint8_t* data() { return bytes_.data() + kGuard; }
    const uint8_t* data() const { return bytes_.data() + kGuard; }
    size_t size() const { return size_; }
    uint8_t& operator[](size_t i) { return data()[i]; }
    uint8_t at(size_t x, size_t y, size_t stride) const { return data()[x + y * stride]; }

    bool guardsIntact() const {
        for (size_t i = 0; i < kGuard; i++) {
            if (bytes_[i] != kGuardByte || bytes_[kGuard + size_ + i] != kGuardByte) return false;
        }
        return true;
    }

    // Number of bytes that differ from value.
    size_t countNot(uint8_t value) const {
        size_t n = 0;
        for (size_t i = 0; i < size_; i++) n += data()[i] != value;
        return n;
    }

private:
    size_t size_;
    std::vector<uint8_t> bytes_;
};
