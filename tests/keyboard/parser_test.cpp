// The scancode parser and the German layout tables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "keyboard/keyboard_parser.h"
#include "keyboard/scancodes.h"

namespace {

// Snapshot of one completed keystroke plus the key code the parser translated it to; equality
// compares all four fields so whole vectors of strokes can be checked with a single EXPECT_EQ.
struct Stroke {
    uint8_t code, esc, brk;
    uint16_t key;
    bool operator==(const Stroke& o) const { return code == o.code && esc == o.esc && brk == o.brk && key == o.key; }
};
// Used by gtest to print strokes in failure messages: code and esc in hex, brk as a number, and
// the stream is switched back to decimal before key.
std::ostream& operator<<(std::ostream& os, const Stroke& s) {
    return os << "{code 0x" << std::hex << int(s.code) << ", esc 0x" << int(s.esc) << ", brk " << int(s.brk)
              << ", key " << std::dec << s.key << "}";
}

// Parses the bytes; every completed keystroke is processed and then cleared.
std::vector<Stroke> feed(std::initializer_list<uint8_t> bytes) {
    std::vector<Stroke> out;
    for (uint8_t b : bytes) {
        keyboardParserParseScancode(b);
        // A nonzero keystroke.code means this byte completed a keystroke; prefix bytes such as
        // 0xF0 or 0xE0 leave it at zero, so they produce no entry.
        if (!keystroke.code) continue;
        // Sentinel values: if processing failed to write key or breaked, the stroke would carry
        // 0xFFFF and the check below would see 0xFF instead of 0 or 1.
        uint16_t key = 0xFFFF;
        uint8_t breaked = 0xFF;
        keyboardParserProcessKeystroke(&key, &breaked);
        EXPECT_EQ(breaked, keystroke.brk);
        out.push_back({keystroke.code, keystroke.esc, keystroke.brk, key});
        // Clearing is required: otherwise code stays nonzero and every later prefix byte would be
        // reported again as a copy of this stroke.
        keyboardParserClearKeystroke();
    }
    return out;
}

class ParserTest : public ::testing::Test {
protected:
    // Resets the parser's globals so modifiers or a pending prefix from one test never carry into
    // the next.
    void SetUp() override { keyboardParserInit(); }
};

TEST_F(ParserTest, MakeAndBreakOfA) {
    // 0x1C alone is a make of 'a'; 0xF0 then 0x1C is its break, brk 1, still translated to 'a'.
    EXPECT_EQ(feed({0x1C, 0xF0, 0x1C}), (std::vector<Stroke>{{0x1C, 0, 0, 'a'}, {0x1C, 0, 1, 'a'}}));
}

TEST_F(ParserTest, LeftShiftIsHeldFromMakeToBreak) {
    // The make of 0x12 sets shiftl, so 0x1C reads the shift table and gives 'A', its break too;
    // after the shift break clears shiftl the same code gives 'a' again.
    EXPECT_EQ(feed({0x12, 0x1C, 0xF0, 0x1C}),
              (std::vector<Stroke>{{0x12, 0, 0, KEY_SHIFTL}, {0x1C, 0, 0, 'A'}, {0x1C, 0, 1, 'A'}}));
    EXPECT_EQ(shiftl, 1);
    EXPECT_EQ(feed({0xF0, 0x12, 0x1C}), (std::vector<Stroke>{{0x12, 0, 1, KEY_SHIFTL}, {0x1C, 0, 0, 'a'}}));
    EXPECT_EQ(shiftl, 0);
}

TEST_F(ParserTest, RightShiftAndLeftAlt) {
    // Right Shift selects the shift table (0x16 gives '!'); with left Alt held F1 gives KEY_ALT_F1
    // and 0x3D gives 0, as the left Alt table has nothing there; after Alt's break F1 is plain
    // KEY_F1.
    EXPECT_EQ(feed({0x59, 0x16, 0xF0, 0x59, 0x11, 0x05, 0x3D, 0xF0, 0x11, 0x05}),
              (std::vector<Stroke>{{0x59, 0, 0, KEY_SHIFTR},
                                   {0x16, 0, 0, '!'},
                                   {0x59, 0, 1, KEY_SHIFTR},
                                   {0x11, 0, 0, KEY_ALTL},
                                   {0x05, 0, 0, KEY_ALT_F1},
                                   {0x3D, 0, 0, 0},
                                   {0x11, 0, 1, KEY_ALTL},
                                   {0x05, 0, 0, KEY_F1}}));
}

TEST_F(ParserTest, ExtendedKeysAndAltGr) {
    EXPECT_EQ(feed({0xE0, 0x75, 0xE0, 0xF0, 0x75}),
              (std::vector<Stroke>{{0x75, 0xE0, 0, KEY_UP}, {0x75, 0xE0, 1, KEY_UP}}));
    // E0 11 is right Alt, which selects the right Alt table: 0x15 gives 64 ('@') and 0x3D gives
    // '{'; those strokes carry esc 0 because the E0 was used up by the Alt make.
    EXPECT_EQ(feed({0xE0, 0x11, 0x15, 0x3D, 0xE0, 0xF0, 0x11, 0x15}),
              (std::vector<Stroke>{{0x11, 0xE0, 0, KEY_ALTR},
                                   {0x15, 0, 0, 64},
                                   {0x3D, 0, 0, '{'},
                                   {0x11, 0xE0, 1, KEY_ALTR},
                                   {0x15, 0, 0, 'q'}}));
}

TEST_F(ParserTest, ShiftComesBeforeBothAltsAndLeftAltBeforeRight) {
    // E0 11 holds right Alt and plain 11 holds left Alt, so both flags are set at once.
    feed({0xE0, 0x11, 0x11});
    EXPECT_EQ(altl, 1);
    EXPECT_EQ(altr, 1);
    EXPECT_EQ(feed({0x3D}), (std::vector<Stroke>{{0x3D, 0, 0, 0}})) << "left Alt table";
    EXPECT_EQ(feed({0x12, 0x3D}), (std::vector<Stroke>{{0x12, 0, 0, KEY_SHIFTL}, {0x3D, 0, 0, '/'}}));
}

TEST_F(ParserTest, F7IsAMakeCodeNotAPrefix) {
    // 0x83 is above 0x80 yet is handled as an ordinary make code, both alone and after 0xF0.
    EXPECT_EQ(feed({0x83, 0xF0, 0x83}), (std::vector<Stroke>{{0x83, 0, 0, KEY_F7}, {0x83, 0, 1, KEY_F7}}));
}

TEST_F(ParserTest, SelfTestAndZeroChangeNothing) {
    // The prefixes are recorded first; 0xAA and 0x00 then complete nothing and leave both pending
    // prefixes in place, so the following 0x6B becomes an E0 break, KEY_LEFT.
    keyboardParserParseScancode(0xF0);
    keyboardParserParseScancode(0xE0);
    keyboardParserParseScancode(0xAA);
    keyboardParserParseScancode(0x00);
    EXPECT_EQ(keystroke.code, 0);
    EXPECT_EQ(keyboardBreak, 1);
    EXPECT_EQ(keyboardEscape, 0xE0);
    EXPECT_EQ(feed({0x6B}), (std::vector<Stroke>{{0x6B, 0xE0, 1, KEY_LEFT}}));
}

TEST_F(ParserTest, OtherHighBytesArePendingPrefixes) {
    // 0xFA (acknowledge) is carried into esc and selects the plain tables.
    EXPECT_EQ(feed({0xFA, 0x1C}), (std::vector<Stroke>{{0x1C, 0xFA, 0, 'a'}}));
    // A later prefix replaces an earlier one.
    EXPECT_EQ(feed({0xFE, 0xE0, 0x75}), (std::vector<Stroke>{{0x75, 0xE0, 0, KEY_UP}}));
}

TEST_F(ParserTest, PauseGivesAMakeAndABreakOf0x77) {
    // Pause yields two strokes of code 0x77 with esc 0xE1 and key 0; the 0x14 bytes inside the
    // sequence are not reported as Ctrl, and every prefix state is back at zero afterwards.
    EXPECT_EQ(feed({0xE1, 0x14, 0x77, 0xE1, 0xF0, 0x14, 0xF0, 0x77}),
              (std::vector<Stroke>{{0x77, 0xE1, 0, 0}, {0x77, 0xE1, 1, 0}}));
    EXPECT_EQ(keyboardEscape, 0);
    EXPECT_EQ(keyboardEscape2, 0);
    EXPECT_EQ(keyboardBreak, 0);
    // Back to idle: the next byte is a key of its own.
    EXPECT_EQ(feed({0x14}), (std::vector<Stroke>{{0x14, 0, 0, KEY_CTRLL}}));
}

// No clear between the two completed bytes, so the second overwrites the first in keystroke.
TEST_F(ParserTest, NewKeystrokeOverwritesAPendingOne) {
    keyboardParserParseScancode(0xE0);
    keyboardParserParseScancode(0x75);
    keyboardParserParseScancode(0x1C);
    EXPECT_EQ(keystroke.code, 0x1C);
    EXPECT_EQ(keystroke.esc, 0xE0) << "without a new prefix esc keeps its value";
    EXPECT_EQ(keystroke.brk, 0);
}

TEST_F(ParserTest, KeyAt0x55GivesBackquoteOnlyShifted) {
    // Code 0x55 has no entry in the plain table and gives 96 ('`') only through the shift table.
    EXPECT_EQ(feed({0x55, 0x12, 0x55}),
              (std::vector<Stroke>{{0x55, 0, 0, 0}, {0x12, 0, 0, KEY_SHIFTL}, {0x55, 0, 0, 96}}));
}

TEST_F(ParserTest, KeysWithoutACodeGiveZero) {
    // Escape, a keypad key, right Ctrl.
    EXPECT_EQ(feed({0x76, 0x70, 0xE0, 0x14}),
              (std::vector<Stroke>{{0x76, 0, 0, 0}, {0x70, 0, 0, 0}, {0x14, 0xE0, 0, 0}}));
}

// The tables against the layout, key by key.
TEST(Scancodes, TablesHoldTheGermanLayout) {
    // Table order matters: index t here, expected[t], names[t] and the value order in set() all
    // refer to the same table.
    const uint16_t* tables[5] = {scancodes, scancodes_shift, scancodes_altl, scancodes_altr, scancodes_e0};
    // Every entry not set below must be 0, so the test also proves the tables hold nothing extra.
    std::vector<std::vector<uint16_t>> expected(5, std::vector<uint16_t>(SCANCODES_TABLE_SIZE, 0));
    // Writes the values into the tables in order, from table 0 on; a shorter list leaves the rest
    // at 0, e.g. set(0x16, {'1', '!'}) leaves both Alt tables and the E0 table at 0.
    auto set = [&](uint8_t code, std::initializer_list<uint16_t> values) {
        int t = 0;
        for (uint16_t v : values) expected[size_t(t++)][code] = v;
    };
    // Codes listed in F1..F12 order, since entry i gets KEY_F1 + i; both Alt tables receive the
    // same Alt code.
    const uint8_t fkeys[12] = {0x05, 0x06, 0x04, 0x0C, 0x03, 0x0B, 0x83, 0x0A, 0x01, 0x09, 0x78, 0x07};
    for (int i = 0; i < 12; ++i)
        set(fkeys[i], {uint16_t(KEY_F1 + i), uint16_t(KEY_SHIFT_F1 + i), uint16_t(KEY_ALT_F1 + i),
                       uint16_t(KEY_ALT_F1 + i)});
    const char* letters = "abcdefghijklmnopqrstuvwxyz";
    // letterCodes[i] is the code of letters[i], e.g. 0x1A for 'y' and 0x35 for 'z'; the shift
    // value letters[i] - 32 is the ASCII capital.
    const uint8_t letterCodes[26] = {0x1C, 0x32, 0x21, 0x23, 0x24, 0x2B, 0x34, 0x33, 0x43, 0x3B, 0x42, 0x4B, 0x3A,
                                     0x31, 0x44, 0x4D, 0x15, 0x2D, 0x1B, 0x2C, 0x3C, 0x2A, 0x1D, 0x22, 0x1A, 0x35};
    for (int i = 0; i < 26; ++i) set(letterCodes[i], {uint16_t(letters[i]), uint16_t(letters[i] - 32)});
    // Only the right Alt table gets '@' on the q key; the letter loop filled just the plain and
    // shift tables.
    expected[3][0x15] = '@';
    set(0x0D, {KEY_TAB, KEY_SHIFT_TAB, KEY_ALT_TAB, KEY_ALT_TAB});
    set(0x0E, {'^', '^', 0, '^'});
    set(0x11, {KEY_ALTL, KEY_ALTL, KEY_ALTL, KEY_ALTL, KEY_ALTR});
    set(0x12, {KEY_SHIFTL, KEY_SHIFTL, KEY_SHIFTL, KEY_SHIFTL});
    set(0x14, {KEY_CTRLL, KEY_CTRLL, KEY_CTRLL, KEY_CTRLL});
    set(0x16, {'1', '!'});
    set(0x1E, {'2', '"'});
    set(0x26, {'3', 167});
    set(0x25, {'4', '$'});
    set(0x2E, {'5', '%'});
    set(0x36, {'6', '&'});
    set(0x3D, {'7', '/', 0, '{'});
    set(0x3E, {'8', '(', 0, '['});
    set(0x46, {'9', ')', 0, ']'});
    set(0x45, {'0', '=', 0, '}'});
    set(0x4E, {225, '?', 0, '\\'});
    set(0x55, {0, '`'});
    set(0x29, {' ', ' '});
    set(0x41, {',', ';'});
    set(0x49, {'.', ':'});
    set(0x4A, {'-', '_'});
    set(0x4C, {148, 153});
    set(0x52, {132, 142});
    set(0x54, {129, 154});
    set(0x5B, {'+', '*', 0, '~'});
    set(0x5D, {'#', '\''});
    set(0x61, {'<', '>', 0, '|'});
    set(0x58, {KEY_CAPSLOCK, KEY_CAPSLOCK, KEY_CAPSLOCK, KEY_CAPSLOCK});
    set(0x59, {KEY_SHIFTR, KEY_SHIFTR, KEY_SHIFTR, KEY_SHIFTR});
    set(0x5A, {KEY_RETURN, KEY_SHIFT_RETURN, KEY_ALT_RETURN, KEY_ALT_RETURN});
    set(0x66, {KEY_BACKSPACE, KEY_SHIFT_BACKSPACE, KEY_ALT_BACKSPACE, KEY_ALT_BACKSPACE});
    // The E0 table holds just these five cursor keys; any other extended code, right Ctrl for one,
    // translates to 0.
    expected[4][0x6B] = KEY_LEFT;
    expected[4][0x6C] = KEY_HOME;
    expected[4][0x72] = KEY_DOWN;
    expected[4][0x74] = KEY_RIGHT;
    expected[4][0x75] = KEY_UP;
    const char* names[5] = {"scancodes", "scancodes_shift", "scancodes_altl", "scancodes_altr", "scancodes_e0"};
    for (int t = 0; t < 5; ++t)
        for (unsigned c = 0; c < SCANCODES_TABLE_SIZE; ++c)
            EXPECT_EQ(tables[t][c], expected[size_t(t)][c]) << names[t] << "[0x" << std::hex << c << "]";
    // Compile-time size check: 132 entries reach index 0x83 (131), the F7 code.
    static_assert(sizeof(scancodes) == 132 * sizeof(uint16_t), "132 entries");
}

}  // namespace
