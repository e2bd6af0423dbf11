// The board's user button on PA0. The contact connects the pin to the supply while it is
// held; a pull-down resistor on the board holds the pin low otherwise. A real contact may
// bounce: a few short openings right after it closes, each a further rising edge.
#pragma once
#include <cstdint>

#include "core/scheduler.h"

namespace sim {

class Chip;
class Gpio;

class UserButton {
public:
    // How long a press is held, and the spacing of the edges of a bouncing contact.
    static constexpr Cycles kDefaultHold = kCycleHz / 10;   // 100 ms
    static constexpr Cycles kBounceStep = kCycleHz / 2000;  // 0.5 ms

    UserButton(Chip& chip, Gpio& port, int pin);

    // Closes the contact at `at` (not before now) and opens it `hold` cycles later. With
    // `bounces` > 0 the contact opens and closes again that many times in the first
    // milliseconds, kBounceStep apart, so the press makes 1 + bounces rising edges.
    void press(Cycles at, Cycles hold = kDefaultHold, int bounces = 0);

    bool pressed() const { return closed_; }
    uint64_t risingEdges() const { return risingEdges_; }

private:
    void set(bool closed);

    Chip& chip_;
    Gpio& port_;
    int pin_;
    bool closed_ = false;
    uint64_t risingEdges_ = 0;
};

}  // namespace sim
