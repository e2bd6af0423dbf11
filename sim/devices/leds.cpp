/*
 * Reports the four LEDs from port D's pin modes and levels, and records a Change whenever an
 * update on port D alters which LEDs are lit.
 */
#include "devices/leds.h"

#include "core/gpio.h"

namespace sim {

Leds::Leds(Gpio& portD) : port_(portD) {
    port_.listen([this](Cycles t, uint16_t, uint16_t) {
        const uint8_t now = litMask();
        if (now != last_) changes_.push_back({t, now});
        last_ = now;
    });
}

bool Leds::isOutput(int i) const { return port_.mode(kLeds[i].pin) == Gpio::Output; }

bool Leds::lit(int i) const { return isOutput(i) && port_.level(kLeds[i].pin); }

uint8_t Leds::litMask() const {
    uint8_t m = 0;
    // Bit i follows kLeds order, not pin order, so bit 0 is LED3 on PD13.
    for (int i = 0; i < 4; ++i) m = uint8_t(m | (lit(i) ? 1u << i : 0u));
    return m;
}

std::string Leds::describe() const {
    std::string s;
    for (int i = 0; i < 4; ++i) {
        if (i) s += ", ";
        s += std::string(kLeds[i].name) + " " + kLeds[i].colour + (lit(i) ? " on" : " off") +
             (isOutput(i) ? " (output)" : " (not an output)");
    }
    return s;
}

}  // namespace sim
