// The four user LEDs of the board on port D: LED4 green on PD12, LED3 orange on PD13, LED5
// red on PD14, LED6 blue on PD15, each lit while its pin is driven high as an output.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/scheduler.h"

namespace sim {

class Gpio;

class Leds {
public:
    struct Led {
        const char* name;
        const char* colour;
        int pin;
    };
    static constexpr Led kLeds[4] = {
        {"LED3", "orange", 13}, {"LED4", "green", 12}, {"LED5", "red", 14}, {"LED6", "blue", 15}};

    explicit Leds(Gpio& portD);

    // LED i of kLeds: its pin is an output, and it is lit.
    bool isOutput(int i) const;
    bool lit(int i) const;
    // Changes of the lit LEDs, in time order: the time and a bit per LED of kLeds.
    struct Change {
        Cycles time;
        uint8_t lit;
    };
    const std::vector<Change>& changes() const { return changes_; }
    // One line: each LED with its state, e.g. "LED3 orange off (output)".
    std::string describe() const;

private:
    uint8_t litMask() const;

    Gpio& port_;
    uint8_t last_ = 0;
    std::vector<Change> changes_;
};

}  // namespace sim
