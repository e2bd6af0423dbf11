// The keystroke display on the text console, and typing on the keyboard shown line by line.
#include <string>

#include "devices/german_layout.h"
#include "keyboard/keyboard_parser.h"
#include "keyboard_fixture.h"
#include "system/system_stm32f4xx.h"
#include "video/video.h"

namespace {

// Adds to the keyboard fixture the system clock setup, video in 40 by 30 text mode, and a fresh
// keystroke parser, in that order.
class DisplayTest : public KeyboardTest {
protected:
    DisplayTest() {
        SystemInit();
        videoInit();
        videoMode(VT40x30);
        keyboardParserInit();
    }
    // The text of row r, up to its first code 0.
    static std::string row(int r) {
        std::string s;
        for (int c = 0; c < 40 && tram[r * 40 + c]; ++c) s += tram[r * 40 + c];
        return s;
    }
    // The attributes of the first n cells of row r.
    static std::vector<int> attributes(int r, int n) {
        return std::vector<int>(tram_fx + r * 40, tram_fx + r * 40 + n);
    }
    // Expands (attribute, count) pairs: {{12, 9}, {14, 2}} gives nine 12s and then two 14s.
    static std::vector<int> runs(std::initializer_list<std::pair<int, int>> spans) {
        std::vector<int> out;
        for (auto [fx, n] : spans) out.insert(out.end(), size_t(n), fx);
        return out;
    }
};

TEST_F(DisplayTest, BreakWithoutPrefix) {
    // 0xF0 marks a break code. The line gets the label in attribute 12 over 9 cells, then the hex
    // byte in attribute 14. The cursor moves to the next row, cell 40.
    keyboardParserParseScancode(0xF0);
    keyboardParserParseScancode(0x1C);
    keyboardParserVisualizeKeystroke();
    EXPECT_EQ(row(0), "Keyup:   1c");
    EXPECT_EQ(attributes(0, 11), runs({{12, 9}, {14, 2}}));
    EXPECT_EQ(tram_fx[11], 7) << "the cell after the text keeps its attribute";
    EXPECT_EQ(videoInstance.textCursor, 40u) << "next row";
}

TEST_F(DisplayTest, MakeWithPrefixAndOneLinePerKeystroke) {
    keyboardParserParseScancode(0xE0);
    keyboardParserParseScancode(0x75);
    keyboardParserVisualizeKeystroke();
    // Clearing between keystrokes makes the second keystroke start fresh. The e0 prefix then takes
    // attribute 13 over 3 cells on both lines.
    keyboardParserClearKeystroke();
    keyboardParserParseScancode(0xE0);
    keyboardParserParseScancode(0xF0);
    keyboardParserParseScancode(0x75);
    keyboardParserVisualizeKeystroke();
    EXPECT_EQ(row(0), "Keydown: e0 75");
    EXPECT_EQ(attributes(0, 14), runs({{11, 9}, {13, 3}, {14, 2}}));
    EXPECT_EQ(row(1), "Keyup:   e0 75");
    EXPECT_EQ(attributes(1, 14), runs({{12, 9}, {13, 3}, {14, 2}}));
    EXPECT_EQ(videoInstance.textCursor, 80u);
    EXPECT_EQ(row(2), "");
}

// Typing on the keyboard, each keystroke shown and then cleared.
TEST_F(DisplayTest, TypedTextShownKeystrokeByKeystroke) {
    std::vector<sim::Ps2KeyAction> actions;
    std::string error;
    // Turns the text into German-layout key actions. They are sent kCycleHz / 200 cycles apart,
    // that is, every 5 ms.
    ASSERT_TRUE(sim::germanLayoutType("Ä@7", actions, error)) << error;
    keyboard.schedule(board.now(), actions, sim::kCycleHz / 200);
    // Runs the board in 0.5 ms slices until the keyboard is idle, the FIFO is empty and no
    // keystroke is pending. Each finished keystroke is processed, shown and cleared.
    while (!keyboard.idle() || queued() || keystroke.code) {
        board.runFor(sim::kCycleHz / 2000);
        while (keyboardParserPollKeyboard()) {
            uint16_t key;
            uint8_t breaked;
            keyboardParserProcessKeystroke(&key, &breaked);
            keyboardParserVisualizeKeystroke();
            keyboardParserClearKeystroke();
        }
    }
    const char* expected[] = {
        "Keydown: 12", "Keydown: 52", "Keyup:   52", "Keyup:   12",        // Shift + a umlaut
        "Keydown: e0 11", "Keydown: 15", "Keyup:   15", "Keyup:   e0 11",  // AltGr + q
        "Keydown: 3d", "Keyup:   3d",                                      // 7
    };
    for (int r = 0; r < 10; ++r) EXPECT_EQ(row(r), expected[r]) << "row " << r;
    EXPECT_EQ(row(10), "");
    // Ten lines of 40 cells: the cursor is at 400.
    EXPECT_EQ(videoInstance.textCursor, 400u);
}

}  // namespace
