/*
 * Schedules a press as timed events on the chip's scheduler; each event runs set, which drives the
 * pin and counts rising edges.
 */
#include "devices/button.h"

#include <algorithm>

#include "core/chip.h"
#include "core/gpio.h"

namespace sim {

UserButton::UserButton(Chip& chip, Gpio& port, int pin) : chip_(chip), port_(port), pin_(pin) {
    port_.drive(pin_, false);  // the board's pull-down
}

void UserButton::press(Cycles at, Cycles hold, int bounces) {
    Scheduler& s = chip_.scheduler();
    at = std::max(at, s.now());
    s.at(at, [this] { set(true); });
    for (int i = 1; i <= bounces; ++i) {
        const Cycles open = at + Cycles(2 * i - 1) * kBounceStep;
        s.at(open, [this] { set(false); });
        s.at(open + kBounceStep, [this] { set(true); });
    }
    // With 2 bounces the last closing comes at at + 4 steps, so the release waits at least 5
    // steps.
    const Cycles release = at + std::max(hold, Cycles(2 * bounces + 1) * kBounceStep);
    s.at(release, [this] { set(false); });
}

void UserButton::set(bool closed) {
    if (closed && !closed_) ++risingEdges_;
    closed_ = closed;
    port_.drive(pin_, closed);
}

}  // namespace sim
