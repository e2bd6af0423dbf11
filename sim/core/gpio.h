// A GPIO port: mode, type, speed, pull, data and alternate-function registers, and the
// levels of its sixteen pins as devices on the board see them.
#pragma once
#include <functional>
#include <vector>

#include "register_file.h"
#include "stm32f4xx.h"

namespace sim {

// A port's levels over a run of writes a DMA stream makes into its output data register:
// write i, `itemBytes` bytes taken little-endian from data + i x itemBytes, lands at
// first + i x step. Only the pins in `mask` follow the writes.
struct PinRun {
    Cycles first, step;
    const uint8_t* data;
    uint32_t count, itemBytes;
    uint16_t before;  // the levels before the first write
    uint16_t mask;

    Cycles time(uint32_t i) const { return first + Cycles(i) * step; }
    uint16_t level(uint32_t i) const {
        const uint8_t* p = data + size_t(i) * itemBytes;
        uint32_t v = itemBytes == 1 ? p[0] : uint32_t(p[0]) | uint32_t(p[1]) << 8;
        return uint16_t((before & ~mask) | (v & mask));
    }
    // Calls f(time, old, new) for every write that changes a level, in order.
    template <class F>
    void forEachChange(F&& f) const {
        uint16_t old = before;
        for (uint32_t i = 0; i < count; ++i) {
            uint16_t now = level(i);
            if (now != old) f(time(i), old, now);
            old = now;
        }
    }
};

// A device watching a port's pins.
class PinListener {
public:
    // Called with the time, the old and the new levels whenever a pin changes.
    virtual void pinsChanged(Cycles t, uint16_t before, uint16_t after) = 0;
    // A run of changes at once (the port already shows the last); by default one
    // pinsChanged per change.
    virtual void pinRun(const PinRun& run) {
        run.forEachChange([this](Cycles t, uint16_t o, uint16_t n) { pinsChanged(t, o, n); });
    }

protected:
    ~PinListener() = default;
};

class Gpio : public RegisterFile {
public:
    Gpio(Chip& chip, char port);

    enum Mode : uint8_t { Input = 0, Output = 1, Alternate = 2, Analog = 3 };
    char port() const { return port_; }
    Mode mode(int pin) const { return Mode((reg(offsetof(GPIO_TypeDef, MODER)) >> (2 * pin)) & 3); }
    uint32_t alternateFunction(int pin) const {
        return (reg(offsetof(GPIO_TypeDef, AFR) + 4 * (pin / 8)) >> (4 * (pin % 8))) & 0xF;
    }
    uint32_t pull(int pin) const { return (reg(offsetof(GPIO_TypeDef, PUPDR)) >> (2 * pin)) & 3; }  // 1 up, 2 down
    uint16_t odr() const { return uint16_t(reg(offsetof(GPIO_TypeDef, ODR))); }

    // Levels of all pins now: outputs from ODR, alternate-function pins from the
    // peripheral driving them, inputs from the device on the pin or their pull.
    uint16_t levels() const { return levels_; }
    bool level(int pin) const { return (levels_ >> pin) & 1; }

    // A device outside drives an input pin, or lets go of it.
    void drive(int pin, bool level);
    void release(int pin);
    // A peripheral drives an alternate-function output. With `function` given, the level
    // reaches the pin only while the pin selects that alternate function.
    void setAlternateLevel(int pin, bool level, int function = -1);
    // A DMA stream's write to the output data register (not a firmware access).
    void busWriteOdr(uint32_t value, uint32_t size);
    // The same, taking effect at time `at` (not before now): a stream serving a batch of
    // paced requests at once reports each value at its own time.
    void busWriteOdr(uint32_t value, uint32_t size, Cycles at);
    // The same for a run of `count` writes of `itemBytes` (1, 2 or 4) bytes each from
    // `data`, the first at `first` (not before now), then one every `step` cycles.
    void busWriteOdrRun(Cycles first, Cycles step, const uint8_t* data, uint32_t count, uint32_t itemBytes);
    // Whether a bus address is this port's output data register.
    bool isOdr(uint32_t address) const;

    // Called with the time, the old and the new levels whenever a pin changes.
    using Listener = std::function<void(Cycles, uint16_t, uint16_t)>;
    void listen(Listener l) { listeners_.push_back(std::move(l)); }
    void listen(PinListener& l) { pinListeners_.push_back(&l); }

protected:
    uint32_t readWord(uint32_t offset) override;
    void writeWord(uint32_t offset, uint32_t value) override;

private:
    void update() { update(chip_.now()); }
    void update(Cycles at);
    void updateMasks();

    char port_;
    uint16_t driven_ = 0, drivenLevels_ = 0, alternateLevels_ = 0, levels_ = 0;
    uint16_t outputMask_ = 0, alternateMask_ = 0, pullUpMask_ = 0;  // from MODER and PUPDR
    int8_t alternateSource_[16] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    std::vector<Listener> listeners_;
    std::vector<PinListener*> pinListeners_;
};

}  // namespace sim
