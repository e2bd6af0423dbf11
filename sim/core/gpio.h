// A GPIO port: mode, type, speed, pull, data and alternate-function registers, and the
// levels of its sixteen pins as devices on the board see them.
#pragma once
#include <functional>
#include <vector>

#include "register_file.h"
#include "stm32f4xx.h"

namespace sim {

class Gpio : public RegisterFile {
public:
    Gpio(Board& board, char port);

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

    // Called with the time, the old and the new levels whenever a pin changes.
    using Listener = std::function<void(Cycles, uint16_t, uint16_t)>;
    void listen(Listener l) { listeners_.push_back(std::move(l)); }

protected:
    uint32_t readWord(uint32_t offset) override;
    void writeWord(uint32_t offset, uint32_t value) override;

private:
    void update() { update(board_.now()); }
    void update(Cycles at);
    void updateMasks();

    char port_;
    uint16_t driven_ = 0, drivenLevels_ = 0, alternateLevels_ = 0, levels_ = 0;
    uint16_t outputMask_ = 0, alternateMask_ = 0, pullUpMask_ = 0;  // from MODER and PUPDR
    int8_t alternateSource_[16] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    std::vector<Listener> listeners_;
};

}  // namespace sim
