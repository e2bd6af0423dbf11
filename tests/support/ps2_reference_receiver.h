// A PS/2 receiver written from the frame rules, as a reference for the firmware's.
#pragma once
#include <cstdint>
#include <vector>

// What a receiver that follows the frame rules makes of the bits on the wire: sampled at
// each rising clock edge; a start bit must be 0 and a stop bit 1, else it starts over at
// the next edge; parity is not checked.
struct ReferenceReceiver {
    int pos = 0;
    uint8_t byte = 0;
    std::vector<uint8_t> bytes;
    void bit(bool b) {
        if (pos == 0 && b) return;
        if (pos >= 1 && pos <= 8) byte = uint8_t(byte | (uint8_t(b) << (pos - 1)));
        if (pos == 10) {
            if (b) bytes.push_back(byte);
            pos = 0;
            byte = 0;
            return;
        }
        ++pos;
    }
};
