/*
 * Presents the interrupt controller's bitsets and priority bytes as memory-mapped registers. The
 * set and clear register pairs and IABR map 32 IRQs per word onto the enabled_, pending_ and
 * active_ bitsets. IP bytes map onto priority_, and STIR pends an interrupt by number. Requests
 * from device lines are pended on a rising level and timestamped in readyAt_ with the configured
 * entry latency. firstReady applies that latency when the processor looks for the next interrupt
 * to take.
 */
#include "nvic.h"

namespace sim {

namespace {
constexpr uint32_t ISER = offsetof(NVIC_Type, ISER), ICER = offsetof(NVIC_Type, ICER),
                   ISPR = offsetof(NVIC_Type, ISPR), ICPR = offsetof(NVIC_Type, ICPR),
                   IABR = offsetof(NVIC_Type, IABR), IP = offsetof(NVIC_Type, IP), STIR = offsetof(NVIC_Type, STIR);
}

// The window runs to STIR + 4, so STIR is the last register covered.
Nvic::Nvic(Chip& chip) : RegisterFile(chip, "NVIC", NVIC_BASE, STIR + 4) { chip.attach(*this); }

void Nvic::setLine(int irq, bool level) {
    // The pending bit is set before line_ is updated, so the test still sees the old level. Only a
    // rising edge pends; a level held high pends again only through deactivate.
    if (level && !line_.test(irq)) pendFromLine(irq);
    line_.set(irq, level);
}

void Nvic::pendFromLine(int irq) {
    pending_.set(irq);
    Cycles latency = chip_.options().interruptLatency;
    // Example: a latency of 12 at time 1000 makes the request eligible from cycle 1012.
    readyAt_[irq] = chip_.now() + latency;
    if (latency) chip_.scheduler().at(readyAt_[irq], [] {});  // the processor looks again then
}

// The first of `ready` whose request has come through the entry latency.
int Nvic::firstReady(const std::bitset<kIrqs>& ready) const {
    // Set bits are walked in ascending order. A lower-numbered request still inside its latency
    // does not block a higher-numbered one that is already through.
    for (size_t i = ready._Find_first(); i < size_t(kIrqs); i = ready._Find_next(i))
        if (chip_.now() >= readyAt_[i]) return int(i);
    return -1;
}

void Nvic::activate(int irq) {
    pending_.reset(irq);
    active_.set(irq);
}

void Nvic::deactivate(int irq) {
    active_.reset(irq);
    if (line_.test(irq)) pendFromLine(irq);
}

uint32_t Nvic::read(uint32_t offset, uint32_t size) {
    // IP spans 240 bytes. Bytes past kIrqs read as 0 and ignore writes.
    if (offset >= IP && offset < IP + 240) {
        uint32_t v = 0;
        for (uint32_t i = 0; i < size; ++i) {
            uint32_t n = offset - IP + i;
            v |= uint32_t(n < kIrqs ? priority_[n] : 0) << (8 * i);
        }
        return v;
    }
    return RegisterFile::read(offset, size);
}

void Nvic::write(uint32_t offset, uint32_t value, uint32_t size) {
    if (offset >= IP && offset < IP + 240) {
        for (uint32_t i = 0; i < size; ++i) {
            uint32_t n = offset - IP + i;
            if (n < kIrqs) priority_[n] = uint8_t(value >> (8 * i)) & 0xF0;  // four priority bits
        }
        return;
    }
    RegisterFile::write(offset, value, size);
}

uint32_t Nvic::readWord(uint32_t offset) {
    auto bits = [&](const std::bitset<kIrqs>& b, uint32_t base) {
        // Example: offset ICER + 4 gives w = 1, so bit i stands for IRQ 32 + i.
        uint32_t w = (offset - base) / 4, v = 0;
        for (int i = 0; i < 32; ++i) {
            int n = int(w * 32) + i;
            if (n < kIrqs && b.test(n)) v |= 1u << i;
        }
        return v;
    };
    if (offset < ISER + 32) return bits(enabled_, ISER);
    // ICER reads back the enable bits, just as ISER does.
    if (offset >= ICER && offset < ICER + 32) return bits(enabled_, ICER);
    if (offset >= ISPR && offset < ISPR + 32) return bits(pending_, ISPR);
    if (offset >= ICPR && offset < ICPR + 32) return bits(pending_, ICPR);
    if (offset >= IABR && offset < IABR + 32) return bits(active_, IABR);
    return 0;
}

void Nvic::writeWord(uint32_t offset, uint32_t value) {
    auto apply = [&](std::bitset<kIrqs>& b, uint32_t base, bool set) {
        uint32_t w = (offset - base) / 4;
        for (int i = 0; i < 32; ++i) {
            int n = int(w * 32) + i;
            if (n < kIrqs && (value & (1u << i))) b.set(n, set);
        }
    };
    // Only 1 bits act, so 0 bits leave the others alone. IABR writes are ignored. A STIR number at
    // or above kIrqs is dropped, and a STIR pend leaves readyAt_ as it was.
    if (offset < ISER + 32) apply(enabled_, ISER, true);
    else if (offset >= ICER && offset < ICER + 32) apply(enabled_, ICER, false);
    else if (offset >= ISPR && offset < ISPR + 32) apply(pending_, ISPR, true);
    else if (offset >= ICPR && offset < ICPR + 32) apply(pending_, ICPR, false);
    else if (offset == STIR && (value & 0x1FF) < kIrqs) pending_.set(value & 0x1FF);
}

}  // namespace sim
