// The firmware's keyboard receiver on the board model, with the PS/2 keyboard on PA2/PA1
// and a probe on the two lines.
#pragma once
#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "board/board.h"
#include "core/gpio.h"
#include "devices/ps2_keyboard.h"
#include "firmware.h"
#include "keyboard/keyboard.h"
#include "ps2_reference_receiver.h"

// The two lines as they change: every edge with its time and the data level at the
// rising clock edges.
struct Ps2Probe {
    static constexpr int kClock = 2, kData = 1;
    struct Edge {
        sim::Cycles time;
        int pin;
        bool level;
    };
    std::vector<Edge> edges;
    ReferenceReceiver reference;

    explicit Ps2Probe(sim::Board& board) {
        board.gpio('A').listen([this](sim::Cycles t, uint16_t before, uint16_t after) {
            for (int pin : {kClock, kData}) {
                bool was = (before >> pin) & 1, now = (after >> pin) & 1;
                if (was == now) continue;
                edges.push_back({t, pin, now});
                if (pin == kClock && now) reference.bit((after >> kData) & 1);
            }
        });
    }
    std::vector<bool> sampledBits() const {
        std::vector<bool> bits;
        bool data = true;
        for (const Edge& e : edges) {
            if (e.pin == kData) data = e.level;
            if (e.pin == kClock && e.level) bits.push_back(data);
        }
        return bits;
    }
};

class KeyboardTest : public ::testing::Test {
protected:
    KeyboardTest() : probe(board), keyboard(board.ps2Keyboard()) {
        sim::connectFirmware(board);
        keyboardInit();
        probe.edges.clear();  // the pull-ups raised the lines
        probe.reference = {};
    }
    // Runs until the keyboard has sent all it was given, and a little beyond.
    void send() {
        while (!keyboard.idle()) board.runFor(keyboard.clockPeriod());
        board.runFor(keyboard.clockPeriod());
    }
    void send(std::initializer_list<uint8_t> bytes) {
        for (uint8_t b : bytes) keyboard.sendByte(b);
        send();
    }
    std::vector<uint8_t> drain() {
        std::vector<uint8_t> out;
        while (keyboardFifoBufferSpace != KEYBOARD_FIFO_SIZE) out.push_back(keyboardFifoGet());
        return out;
    }
    unsigned queued() const { return KEYBOARD_FIFO_SIZE - keyboardFifoBufferSpace; }

    sim::Board board;
    Ps2Probe probe;
    sim::Ps2Keyboard& keyboard;
};
