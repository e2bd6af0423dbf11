// A peripheral whose registers are plain words, with hooks for those that act.
#pragma once
#include <vector>

#include "chip.h"

namespace sim {

// Stores a peripheral's registers as a vector of words, with one word per 4 bytes of the window.
// Narrow accesses are merged into full-word readWord and writeWord calls, which subclasses
// override for registers that act on access.
class RegisterFile : public Peripheral {
public:
    RegisterFile(Chip& chip, std::string name, uint32_t base, uint32_t size)
        : Peripheral(chip, std::move(name), base, size), regs_(size / 4, 0) {}

    uint32_t read(uint32_t offset, uint32_t size) override {
        return subword(readWord(offset & ~3u), offset, size);
    }
    void write(uint32_t offset, uint32_t value, uint32_t size) override {
        uint32_t aligned = offset & ~3u;
        // The merge uses the stored word, not readWord. A subclass that keeps state elsewhere
        // therefore gets its unaddressed bytes from regs_.
        writeWord(aligned, mergeSubword(regs_[aligned / 4], offset, value, size));
    }

    uint32_t reg(uint32_t offset) const { return regs_[offset / 4]; }

protected:
    virtual uint32_t readWord(uint32_t offset) { return regs_[offset / 4]; }
    virtual void writeWord(uint32_t offset, uint32_t value) { regs_[offset / 4] = value; }
    // Gives subclasses direct access to a stored word without going through the hooks.
    uint32_t& word(uint32_t offset) { return regs_[offset / 4]; }

private:
    std::vector<uint32_t> regs_;
};

}  // namespace sim
