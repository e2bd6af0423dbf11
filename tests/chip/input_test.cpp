// Input while the chip image draws the show.
#include "chip_fixture.h"
#include "devices/german_layout.h"
#include "devices/ps2_keyboard.h"
#include "keyboard/keyboard.h"
#include "ps2_reference_receiver.h"

using namespace chiptest;

// The show never reads the keyboard, so its FIFO keeps every byte the interrupt took in.
TEST(ChipInput, KeysTypedDuringTheShowArriveInFullInTheFifo) {
    const std::optional<sim::ElfImage> image = loadImage(DEMO_TARGET_ELF);
    ASSERT_TRUE(image);
    const uint32_t buffer = symbolAddress(*image, "keyboardFifoBuffer"),
                   writeAt = symbolAddress(*image, "keyboardFifoBufferWrite"),
                   space = symbolAddress(*image, "keyboardFifoBufferSpace");
    ChipBoard chip(*image);
    ReferenceReceiver wire;
    constexpr int kClock = 2, kData = 1;  // PA2, PA1
    chip.board.gpio('A').listen([&wire](Cycles, uint16_t before, uint16_t after) {
        if (!((before >> kClock) & 1) && ((after >> kClock) & 1)) wire.bit((after >> kData) & 1);
    });
    std::vector<sim::Ps2KeyAction> actions;
    std::string error;
    ASSERT_TRUE(sim::germanLayoutType("Zug 7!", actions, error)) << error;
    // Keys every 3 ms from 0.3 s on: the show draws its frames meanwhile.
    chip.board.ps2Keyboard().schedule(300 * kMs, actions, 3 * kMs);
    chip.board.runUntil(300 * kMs);
    while (!chip.board.ps2Keyboard().idle()) chip.board.runFor(kMs);
    chip.board.runFor(5 * kMs);

    ASSERT_GT(wire.bytes.size(), 10u);
    ASSERT_LE(wire.bytes.size(), size_t(KEYBOARD_FIFO_SIZE));
    // The queued bytes are the ones before the write index (the image has no read index:
    // nothing reads the FIFO in the show).
    const uint8_t free = chip.read<uint8_t>(space), next = chip.read<uint8_t>(writeAt);
    const size_t count = KEYBOARD_FIFO_SIZE - free;
    ASSERT_EQ(count, wire.bytes.size()) << "bytes queued";
    const size_t first = (next + KEYBOARD_FIFO_SIZE - count) % KEYBOARD_FIFO_SIZE;
    std::vector<uint8_t> queued;
    for (size_t i = 0; i < wire.bytes.size(); ++i)
        queued.push_back(chip.read<uint8_t>(buffer + uint32_t((first + i) % KEYBOARD_FIFO_SIZE)));
    EXPECT_EQ(queued, wire.bytes);

    EXPECT_TRUE(chip.board.firmwareRunning());
    EXPECT_GT(chip.board.monitor().framesSeen(), 10u) << "the show ran meanwhile";
}
