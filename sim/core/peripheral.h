// A memory-mapped device model: register reads and writes at offsets from its base.
#pragma once
#include <cstdint>
#include <string>

namespace sim {

class Chip;

class Peripheral {
public:
    Peripheral(Chip& chip, std::string name, uint32_t base, uint32_t size)
        : chip_(chip), name_(std::move(name)), base_(base), size_(size) {}
    virtual ~Peripheral() = default;
    Peripheral(const Peripheral&) = delete;
    Peripheral& operator=(const Peripheral&) = delete;

    const std::string& name() const { return name_; }
    uint32_t base() const { return base_; }
    uint32_t size() const { return size_; }

    // Accesses of 1, 2 or 4 bytes at `offset`; narrower accesses see the bytes of the
    // aligned word that holds them.
    virtual uint32_t read(uint32_t offset, uint32_t size) = 0;
    virtual void write(uint32_t offset, uint32_t value, uint32_t size) = 0;
    // System-clock cycles a read of this register costs the processor (status registers
    // cost a little, so that polling loops see time pass).
    virtual uint32_t readCost(uint32_t /*offset*/) const { return 0; }

protected:
    Chip& chip_;

private:
    std::string name_;
    uint32_t base_;
    uint32_t size_;
};

// Helpers for word registers reached by narrower accesses.
inline uint32_t subword(uint32_t word, uint32_t offset, uint32_t size) {
    uint32_t shift = (offset & 3u) * 8u;
    uint32_t mask = size >= 4 ? 0xFFFFFFFFu : ((1u << (size * 8u)) - 1u);
    return (word >> shift) & mask;
}
inline uint32_t mergeSubword(uint32_t word, uint32_t offset, uint32_t value, uint32_t size) {
    if (size >= 4) return value;
    uint32_t shift = (offset & 3u) * 8u;
    uint32_t mask = ((1u << (size * 8u)) - 1u) << shift;
    return (word & ~mask) | ((value << shift) & mask);
}

}  // namespace sim
