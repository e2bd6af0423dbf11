// From the keyboard through the receiver and the FIFO to the parser: poll, process, clear.
#include <string>

#include "devices/german_layout.h"
#include "keyboard/keyboard_parser.h"
#include "keyboard/scancodes.h"
#include "keyboard_fixture.h"
#include "platform_reg.h"

namespace {

class TypingTest : public KeyboardTest {
protected:
    // Runs after the fixture constructor, so the parser starts clean for every test.
    TypingTest() { keyboardParserInit(); }

    // A consumer's loop: poll regularly; for each keystroke process it, then clear it.
    // Returns the key codes of the makes; the breaks count in `breaks`.
    std::vector<uint16_t> consume(sim::Cycles step) {
        std::vector<uint16_t> keys;
        for (;;) {
            // busy is taken before running, so one more drain pass follows the step in which the
            // keyboard went idle and catches its last bytes.
            bool busy = !keyboard.idle();
            if (busy) board.runFor(step);
            // Each poll moves at most one FIFO byte into the parser, so polling goes on while
            // bytes remain even when no keystroke is complete.
            while (keyboardParserPollKeyboard() || queued()) {
                // The byte just polled was a prefix, so there is nothing to process yet; poll
                // again.
                if (!keystroke.code) continue;
                uint16_t key;
                uint8_t breaked;
                keyboardParserProcessKeystroke(&key, &breaked);
                if (breaked)
                    ++breaks;
                else
                    keys.push_back(key);
                keyboardParserClearKeystroke();
            }
            if (!busy) return keys;
        }
    }
    unsigned breaks = 0;
};

TEST_F(TypingTest, PollReportsAPendingKeystrokeUntilItIsCleared) {
    EXPECT_EQ(keyboardParserPollKeyboard(), 0);
    send({0x1C});
    // The poll keeps returning 1 while a keystroke is pending, even with the FIFO empty, until it
    // is cleared.
    EXPECT_EQ(keyboardParserPollKeyboard(), 1);
    EXPECT_EQ(queued(), 0u);
    EXPECT_EQ(keyboardParserPollKeyboard(), 1) << "empty FIFO, keystroke not cleared";
    keyboardParserClearKeystroke();
    EXPECT_EQ(keyboardParserPollKeyboard(), 0);

    // One byte per poll: the break prefix alone completes nothing.
    send({0xF0, 0x1C});
    // The first poll takes only 0xF0 and completes nothing; the second takes 0x1C and completes
    // the break.
    EXPECT_EQ(keyboardParserPollKeyboard(), 0);
    EXPECT_EQ(queued(), 1u);
    EXPECT_EQ(keyboardParserPollKeyboard(), 1);
    EXPECT_EQ(keystroke.brk, 1);
}

TEST_F(TypingTest, ExtendedKeysAndPauseFromTheKeyboard) {
    keyboard.press({0x75, 0xE0});
    keyboard.release({0x75, 0xE0});
    keyboard.press({0x6C, 0xE0});
    keyboard.press(sim::kPs2Pause);
    keyboard.press({0x83});
    EXPECT_EQ(consume(keyboard.clockPeriod()), (std::vector<uint16_t>{KEY_UP, KEY_HOME, 0, KEY_F7}));
    EXPECT_EQ(breaks, 2u) << "cursor up and the second half of Pause";
}

// Code page 437 codes of the characters of the sentence.
std::vector<uint16_t> cp437(const std::u32string& text) {
    std::vector<uint16_t> out;
    for (char32_t c : text) {
        switch (c) {
        // Code page 437 numbers for the non-ASCII letters; every ASCII character keeps its own
        // code point.
        case U'ä': out.push_back(132); break;
        case U'ö': out.push_back(148); break;
        case U'ü': out.push_back(129); break;
        case U'Ä': out.push_back(142); break;
        case U'Ö': out.push_back(153); break;
        case U'Ü': out.push_back(154); break;
        case U'ß': out.push_back(225); break;
        case U'§': out.push_back(167); break;
        default: out.push_back(uint16_t(c)); break;
        }
    }
    return out;
}

TEST_F(TypingTest, GermanSentenceComesThroughCharacterByCharacter) {
    const std::string text =
        "Größe: 5 Äpfel & 3 Brötchen für Jürgen, \"Übermaß\"?! Mail: jörg@straße.de; "
        "{x} [y] \\ ~ | <ÖL> = 100% #7 §1 *2+3-4_5/6 'q' `z`";
    const std::u32string wide =
        U"Größe: 5 Äpfel & 3 Brötchen für Jürgen, \"Übermaß\"?! Mail: jörg@straße.de; "
        U"{x} [y] \\ ~ | <ÖL> = 100% #7 §1 *2+3-4_5/6 'q' `z`";
    std::vector<sim::Ps2KeyAction> actions;
    std::string error;
    ASSERT_TRUE(sim::germanLayoutType(text, actions, error)) << error;
    keyboard.schedule(board.now(), actions, sim::kCycleHz / 200);

    std::vector<uint16_t> typed;
    for (uint16_t k : consume(sim::kCycleHz / 1000))
        if (k < 256) typed.push_back(k);  // the modifier keys themselves are named keys
    EXPECT_EQ(typed, cp437(wide));
    EXPECT_EQ(shiftl | shiftr | altl | altr, 0) << "every modifier released";
}

// The consumer as firmware code in the firmware's own thread: it waits at the idle hint,
// where the board serves the clock-line interrupts.
std::vector<uint16_t> g_typed;

TEST(TypingInFirmware, ConsumerLoopAtTheIdleHint) {
    sim::Board board;
    board.ps2Keyboard().setClockHz(16700.0);
    sim::connectFirmware(board);
    // Runs in the firmware's thread; PLATFORM_IDLE is where the board gets to serve the clock-line
    // interrupts.
    board.startFirmware([] {
        keyboardInit();
        keyboardParserInit();
        for (;;) {
            if (keyboardParserPollKeyboard()) {
                uint16_t key;
                uint8_t breaked;
                keyboardParserProcessKeystroke(&key, &breaked);
                if (!breaked && key < 256) g_typed.push_back(key);
                keyboardParserClearKeystroke();
            } else {
                PLATFORM_IDLE();
            }
        }
    });
    // One millisecond of firmware run time so keyboardInit has set up the receiver before any key
    // is sent.
    board.runFor(sim::kCycleHz / 1000);  // the firmware sets up its receiver
    std::vector<sim::Ps2KeyAction> actions;
    std::string error;
    ASSERT_TRUE(sim::germanLayoutType("Öl für Jörg!", actions, error)) << error;
    board.ps2Keyboard().schedule(board.now(), actions, sim::kCycleHz / 100);
    while (!board.ps2Keyboard().idle()) board.runFor(sim::kCycleHz / 100);
    // A further 10 ms after the keyboard is idle lets the firmware loop drain the last FIFO bytes.
    board.runFor(sim::kCycleHz / 100);
    EXPECT_EQ(g_typed, cp437(U"Öl für Jörg!"));
}

TEST(GermanLayout, RefusesCharactersWithoutAKey) {
    std::vector<sim::Ps2KeyAction> actions;
    std::string error;
    // é has no key on this layout; the error names its code point and no actions are left behind.
    EXPECT_FALSE(sim::germanLayoutType("ab\xC3\xA9", actions, error));  // é
    EXPECT_NE(error.find("U+00E9"), std::string::npos) << error;
    EXPECT_TRUE(actions.empty());
    // A UTF-8 lead byte with nothing after it is refused.
    EXPECT_FALSE(sim::germanLayoutType("a\xC3", actions, error)) << "cut UTF-8";
    EXPECT_TRUE(sim::germanLayoutType("A\n", actions, error));
    // "A\n" gives six actions, with Shift pressed first and Return pressed fifth.
    ASSERT_EQ(actions.size(), 6u);
    EXPECT_TRUE(actions[0].key == (sim::Ps2Key{0x12}) && actions[0].press);
    EXPECT_TRUE(actions[4].key == (sim::Ps2Key{0x5A}) && actions[4].press) << "newline is Return";
}

}  // namespace
