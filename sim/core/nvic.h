// Nested vectored interrupt controller: enables, pending and active bits, priorities.
#pragma once
#include <bitset>

#include "register_file.h"
#include "stm32f4xx.h"

namespace sim {

class Nvic : public RegisterFile {
public:
    static constexpr int kIrqs = PLATFORM_DEVICE_IRQ_COUNT;
    explicit Nvic(Chip& chip);

    // A device's interrupt request line: a rising level sets the pending bit, and a level
    // still high when the handler returns sets it again.
    void setLine(int irq, bool level);
    void pend(int irq) { pending_.set(irq); }

    bool enabled(int irq) const { return enabled_.test(irq); }
    bool isPending(int irq) const { return pending_.test(irq); }
    bool active(int irq) const { return active_.test(irq); }
    uint8_t priority(int irq) const { return priority_[irq]; }

    // Lowest-numbered interrupt that is pending and enabled, or -1.
    int nextPending() const {
        std::bitset<kIrqs> ready = pending_ & enabled_ & ~active_;
        return ready.none() ? -1 : firstReady(ready);
    }
    // Pending, enabled, not active, and through the entry latency.
    bool ready(int irq) const {
        return pending_.test(irq) && enabled_.test(irq) && !active_.test(irq) && chip_.now() >= readyAt_[irq];
    }
    // When a line's request is served from.
    Cycles readyAt(int irq) const { return readyAt_[irq]; }
    void activate(int irq);
    void deactivate(int irq);

protected:
    uint32_t readWord(uint32_t offset) override;
    void writeWord(uint32_t offset, uint32_t value) override;

public:
    uint32_t read(uint32_t offset, uint32_t size) override;
    void write(uint32_t offset, uint32_t value, uint32_t size) override;

private:
    void pendFromLine(int irq);
    int firstReady(const std::bitset<kIrqs>& ready) const;

    std::bitset<kIrqs> enabled_, pending_, active_, line_;
    Cycles readyAt_[kIrqs] = {};  // a request from a line is served from this time on
    uint8_t priority_[kIrqs] = {};
};

}  // namespace sim
