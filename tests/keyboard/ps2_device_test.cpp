// The PS/2 keyboard model as seen on its two lines.
#include <algorithm>

#include "stm32f4xx.h"

#include "keyboard_fixture.h"

namespace {

using Edge = Ps2Probe::Edge;

// The frames on the wire: for each, the data level at every rising clock edge.
std::vector<std::vector<bool>> frames(const std::vector<Edge>& edges, sim::Cycles gap) {
    // Rising clock edges are grouped into frames; data starts high (released) and tracks the
    // latest data edge seen before each rise.
    std::vector<std::vector<bool>> out;
    bool data = true;
    sim::Cycles lastRise = 0;
    for (const Edge& e : edges) {
        if (e.pin == Ps2Probe::kData) data = e.level;
        if (e.pin == Ps2Probe::kClock && e.level) {
            // A rise more than gap after the previous one opens a new frame; with gap = 2 periods,
            // rises inside a frame (one period apart) stay together.
            if (out.empty() || e.time - lastRise > gap) out.emplace_back();
            out.back().push_back(data);
            lastRise = e.time;
        }
    }
    return out;
}

// Start bit 0, eight data bits least significant first, a parity bit set when the data has an even
// number of ones, and stop bit 1; 0x5A has four ones, so parity is 1.
std::vector<bool> frameBits(uint8_t byte) {
    std::vector<bool> bits{false};
    int ones = 0;
    for (int i = 0; i < 8; ++i) {
        bits.push_back((byte >> i) & 1);
        ones += (byte >> i) & 1;
    }
    bits.push_back(ones % 2 == 0);
    bits.push_back(true);
    return bits;
}

TEST_F(KeyboardTest, FrameOf0x5AOnTheWire) {
    send({0x5A});
    auto f = frames(probe.edges, 2 * keyboard.clockPeriod());
    ASSERT_EQ(f.size(), 1u);
    // 0x5A is 01011010, sent least significant bit first as 0 1 0 1 1 0 1 0 between start 0 and
    // parity 1, stop 1.
    const std::vector<bool> expected{0, 0, 1, 0, 1, 1, 0, 1, 0, 1, 1};
    EXPECT_EQ(f[0], expected);
    EXPECT_EQ(f[0], frameBits(0x5A));
    // Both lines are released (high) at the end.
    EXPECT_TRUE(board.gpio('A').level(Ps2Probe::kClock));
    EXPECT_TRUE(board.gpio('A').level(Ps2Probe::kData));
}

TEST_F(KeyboardTest, ClockRateAndDataStableAroundEveryRisingEdge) {
    for (double hz : {10000.0, 12500.0, 16700.0}) {
        probe.edges.clear();
        ASSERT_TRUE(keyboard.setClockHz(hz));
        send({0x00, 0xFF, 0xA5});
        std::vector<sim::Cycles> rises, dataChanges;
        for (const Edge& e : probe.edges) {
            if (e.pin == Ps2Probe::kClock && e.level) rises.push_back(e.time);
            if (e.pin == Ps2Probe::kData) dataChanges.push_back(e.time);
        }
        // Three bytes of eleven bits each give 33 rising edges.
        ASSERT_EQ(rises.size(), 33u) << hz;
        const double period = double(sim::kCycleHz) / hz;
        for (size_t i = 1; i < rises.size(); ++i) {
            // Edges 11 and 22 open a new frame, so their interval includes the gap between frames.
            if (i % 11 == 0) continue;  // between frames
            EXPECT_NEAR(double(rises[i] - rises[i - 1]), period, 2.0) << hz << " Hz, edge " << i;
        }
        // The data line never changes within a quarter period of a rising edge.
        for (sim::Cycles r : rises)
            for (sim::Cycles d : dataChanges) {
                sim::Cycles distance = r > d ? r - d : d - r;
                // One cycle of slack below a quarter period allows for rounding of the edge times.
                EXPECT_GE(double(distance), period / 4 - 1) << hz << " Hz";
            }
    }
    // Rates from 10000 to 16700 Hz are accepted; values just outside are refused.
    EXPECT_FALSE(keyboard.setClockHz(9999.0));
    EXPECT_FALSE(keyboard.setClockHz(16800.0));
}

TEST_F(KeyboardTest, EveryByteGoesOutWithOddParity) {
    std::vector<uint8_t> all;
    for (int b = 0; b < 256; ++b) {
        keyboard.sendByte(uint8_t(b));
        all.push_back(uint8_t(b));
    }
    // A frame gap of half a period keeps 256 frames short; the grouping threshold of 1.25 periods
    // still yields exactly 256 frames, which the assert below checks.
    keyboard.setFrameGap(keyboard.clockPeriod() / 2);
    send();
    auto f = frames(probe.edges, keyboard.clockPeriod() + keyboard.clockPeriod() / 4);
    ASSERT_EQ(f.size(), 256u);
    for (int b = 0; b < 256; ++b) {
        ASSERT_EQ(f[size_t(b)].size(), 11u);
        // Bits 1 through 9 are the eight data bits and the parity bit; their ones must be odd.
        int ones = int(std::count(f[size_t(b)].begin() + 1, f[size_t(b)].begin() + 10, true));
        EXPECT_EQ(ones % 2, 1) << b;
        EXPECT_EQ(f[size_t(b)], frameBits(uint8_t(b))) << b;
    }
}

TEST_F(KeyboardTest, DamagedFrames) {
    struct Case {
        sim::Ps2Fault fault;
        int bit;
        std::vector<bool> wire;
    };
    // 0x5A: start 0, data 0 1 0 1 1 0 1 0, parity 1, stop 1.
    const Case cases[] = {
        {sim::Ps2Fault::BadStart, 0, {1, 0, 1, 0, 1, 1, 0, 1, 0, 1, 1}},
        {sim::Ps2Fault::BadStop, 0, {0, 0, 1, 0, 1, 1, 0, 1, 0, 1, 0}},
        {sim::Ps2Fault::BadParity, 0, {0, 0, 1, 0, 1, 1, 0, 1, 0, 0, 1}},
        {sim::Ps2Fault::MissingEdge, 3, {0, 0, 1, 1, 1, 0, 1, 0, 1, 1}},
        {sim::Ps2Fault::ExtraEdge, 3, {0, 0, 1, 0, 0, 1, 1, 0, 1, 0, 1, 1}},
    };
    // MissingEdge at bit 3 drops that bit's rise, giving ten bits; ExtraEdge at bit 3 samples it
    // twice, giving twelve.
    for (const Case& c : cases) {
        probe.edges.clear();
        keyboard.sendByte(0x5A, c.fault, c.bit);
        send();
        auto f = frames(probe.edges, 2 * keyboard.clockPeriod());
        ASSERT_EQ(f.size(), 1u);
        EXPECT_EQ(f[0], c.wire) << int(c.fault);
        EXPECT_TRUE(board.gpio('A').level(Ps2Probe::kData)) << "data released after the frame";
    }
}

TEST_F(KeyboardTest, KeysInScanCodeSet2) {
    struct Case {
        sim::Ps2Key key;
        std::vector<uint8_t> make, brk;
    };
    // Pause has no break sequence: its make already holds both halves.
    const Case cases[] = {
        {{0x1C}, {0x1C}, {0xF0, 0x1C}},
        {{0x83}, {0x83}, {0xF0, 0x83}},                    // F7
        {{0x75, 0xE0}, {0xE0, 0x75}, {0xE0, 0xF0, 0x75}},  // cursor up
        {sim::kPs2Pause, {0xE1, 0x14, 0x77, 0xE1, 0xF0, 0x14, 0xF0, 0x77}, {}},
    };
    for (const Case& c : cases) {
        probe.reference.bytes.clear();
        keyboard.press(c.key);
        send();
        EXPECT_EQ(probe.reference.bytes, c.make);
        probe.reference.bytes.clear();
        keyboard.release(c.key);
        send();
        EXPECT_EQ(probe.reference.bytes, c.brk);
    }
}

TEST(Ps2Keyboard, WaitsWhileTheHostHoldsTheClockLow) {
    sim::Board board;
    Ps2Probe probe(board);
    // Nothing pulls the lines up yet: the keyboard sees its clock low and waits.
    board.ps2Keyboard().sendByte(0x1C);
    board.runFor(sim::kCycleHz / 100);
    EXPECT_TRUE(probe.reference.bytes.empty());
    EXPECT_FALSE(board.ps2Keyboard().idle());
    // Two PUPDR bits per pin: mask 0x3C covers pins 1 and 2, and 0x14 writes 01, pull-up, into
    // each.
    GPIOA->PUPDR = (GPIOA->PUPDR & ~0x3Cu) | 0x14u;  // PA1 and PA2 pulled up
    board.runFor(sim::kCycleHz / 100);
    EXPECT_EQ(probe.reference.bytes, std::vector<uint8_t>{0x1C});
    EXPECT_TRUE(board.ps2Keyboard().idle());
}

}  // namespace
