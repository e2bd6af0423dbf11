// The fixed font, the text mode on the monitor and the text console.
#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <string>

#include "effects/fixedfont.h"
#include "effects/texttools.h"
#include "fonts/font_vga8x16.h"
#include "video/video.h"
#include "video_fixture.h"

namespace {

using Monitor = sim::Monitor;

// Scan line r of glyph c in the font bitmap.
const uint8_t* glyphRow(int c, int r) {
    // The bitmap is a sheet of 16 glyphs across and 16 down, with one byte per pixel. A sheet row
    // is 16 × 8 = 128 bytes, and a band of glyphs is 16 scan lines × 128 = 2048 bytes. For 'A'
    // (65), row r starts at 4 × 2048 + 1 × 8 + r × 128 = 8200 + r × 128.
    return reinterpret_cast<const uint8_t*>(font_vga8x16) + (c / 16) * 2048 + (c % 16) * 8 + r * 128;
}

// Counts the non-zero bytes of the 8 × 16 cell, so the result runs from 0 to 128.
int setPixels(int c) {
    int n = 0;
    for (int r = 0; r < 16; ++r)
        for (int x = 0; x < 8; ++x) n += glyphRow(c, r)[x] != 0;
    return n;
}

// Rolling hash with base 131 over every byte, the trailing one included, wrapping modulo 2^64.
// Because 131 is odd, changing any single byte changes the sum, which lets a test show that the
// bitmap stayed untouched.
uint64_t fontChecksum() {
    uint64_t sum = 0;
    for (unsigned i = 0; i < kFontVga8x16Size; ++i) sum = sum * 131 + uint8_t(font_vga8x16[i]);
    return sum;
}

TEST(FontData, LaidOutAsCodePage437WithPixelsZeroOr255) {
    // 256 glyphs of 128 pixels make 32768 bytes; the one extra byte at the end must be zero.
    ASSERT_EQ(kFontVga8x16Size, 32769u);
    EXPECT_EQ(font_vga8x16[32768], 0);
    for (unsigned i = 0; i < 32768; ++i) {
        uint8_t v = uint8_t(font_vga8x16[i]);
        ASSERT_TRUE(v == 0 || v == 255) << i;
    }
    EXPECT_EQ(setPixels(0), 0);
    EXPECT_EQ(setPixels(' '), 0);
    // 8 × 16 = 128, so every pixel of the cell is set.
    EXPECT_EQ(setPixels(219), 128) << "full block";
    for (int c : {1, 2, 3, int('A'), int('z'), int('0'), 132, 167, 186, 187, 188, 200, 201, 205}) EXPECT_GT(setPixels(c), 8) << c;
    EXPECT_GT(setPixels(2), setPixels(1)) << "the filled smiley has more pixels than the outlined one";
    // The double frame pieces join: 205 is a horizontal double line, 186 a vertical one.
    int rows205 = 0, cols186 = 0;
    // Counts scan lines set at both the first and the last pixel, meaning lines that run across
    // the whole width. Exactly two such lines make a double horizontal line that reaches both
    // edges and so joins its neighbours.
    for (int r = 0; r < 16; ++r) rows205 += glyphRow(205, r)[0] && glyphRow(205, r)[7];
    // Does the same for columns set in both the top and the bottom scan line: a double vertical
    // line running from edge to edge.
    for (int x = 0; x < 8; ++x) cols186 += glyphRow(186, 0)[x] && glyphRow(186, 15)[x];
    EXPECT_EQ(rows205, 2);
    EXPECT_EQ(cols186, 2);
}

class FixedFont : public VideoFixture {};

TEST_F(FixedFont, InitFillsGlyphAddressesAndColourMasks) {
    const t_fixedFontInstance& f = fixedFontInstanceVga;
    // The stride equals the sheet's row width, so the drawer steps from one scan line of a glyph
    // to the next by 128 bytes.
    EXPECT_EQ(f.stride, 128);
    EXPECT_EQ(f.charWidth, 8);
    EXPECT_EQ(f.charHeight, 16);
    // Each glyph's address is its first scan line in the sheet, exactly as glyphRow computes it.
    for (int c = 0; c < 256; ++c) ASSERT_EQ(f.charData[c], glyphRow(c, 0)) << c;
    // Each precalculated mask repeats one byte in all eight bytes of a 64-bit word, one byte for
    // each pixel of a glyph row: 0xAD for attribute 7 and 0x80 for attribute 1.
    EXPECT_EQ(f.colormask_precalc[7], 0xADADADADADADADADull);
    EXPECT_EQ(f.colormask_precalc[1], 0x8080808080808080ull);
}

TEST_F(FixedFont, DrawCharCopiesTheGlyphCellOpaquely) {
    videoMode(V320x240x8V);
    // Fills the screen with a marker so that any byte written outside the cell shows.
    memset(vram, 0x33, 320 * 240);
    fixedFontDrawChar(&fixedFontInstanceVga, vram, char(2), 100, 50);
    // The cell is copied opaquely: the zero pixels of the glyph overwrite the marker too.
    for (int r = 0; r < 16; ++r)
        for (int x = 0; x < 8; ++x) ASSERT_EQ(vram[(50 + r) * 320 + 100 + x], glyphRow(2, r)[x]) << r << "," << x;
    // One pixel to the left, one to the right (100 + 8) and one line below (50 + 16) of the cell
    // must keep the marker.
    EXPECT_EQ(vram[50 * 320 + 99], 0x33);
    EXPECT_EQ(vram[50 * 320 + 108], 0x33);
    EXPECT_EQ(vram[66 * 320 + 100], 0x33);

    memset(vram, 0x33, 320 * 240);
    fixedFontDrawString(&fixedFontInstanceVga, vram, "", 10, 10);
    EXPECT_EQ(std::count(vram, vram + 320 * 240, 0x33), 320 * 240) << "an empty string draws nothing";
    // 'B' lands 8 pixels to the right of 'A', one cell width further on.
    fixedFontDrawString(&fixedFontInstanceVga, vram, "AB", 10, 10);
    for (int r = 0; r < 16; ++r) {
        EXPECT_EQ(memcmp(vram + (10 + r) * 320 + 10, glyphRow('A', r), 8), 0);
        EXPECT_EQ(memcmp(vram + (10 + r) * 320 + 18, glyphRow('B', r), 8), 0);
    }
}

TEST_F(FixedFont, DrawLineColoursCellsAndShowsTheBlinkingCursor) {
    videoMode(VT40x30);
    const uint64_t before = fontChecksum();
    tram[0] = 'A';
    // Attribute 15 is expected to leave the glyph bytes unchanged, as checked for line[x] below.
    tram_fx[0] = 15;
    tram[1] = 'B';
    tram_fx[1] = 0;
    tram[2] = 'C';  // attribute 7, as every mode switch leaves it
    tram[3] = 0;
    tram[4] = char(219);
    tram_fx[4] = 4;
    tram[5] = 'M';
    tram_fx[5] = 200;  // not a colour: shown as one of the sixteen, nothing read beyond them
    // One text row of pixels is 40 cells × 8 = 320 bytes. It is refilled with 0x5A before each
    // call so that any byte the call skipped would show.
    alignas(8) uint8_t line[320];
    for (int r = 0; r < 16; ++r) {
        // The cursor shows when bit 5 of the frame counter is set. Of these frames, 32, 63 and 96
        // show it; 0, 31 and 64 do not.
        for (int32_t frame : {0, 31, 32, 63, 64, 96}) {
            videoInstance.current_frame = frame;
            // Cell 2, the 'C', carries the cursor.
            videoInstance.textCursor = 2;
            memset(line, 0x5A, sizeof line);
            // The last argument is the offset of scan line r inside every glyph, the same r × 128
            // that glyphRow adds.
            fixedFontDrawLine(&fixedFontInstanceVga, line, tram, tram_fx, uint16_t(r * 128));
            const uint8_t* a = glyphRow('A', r);
            const uint8_t* c = glyphRow('C', r);
            for (int x = 0; x < 8; ++x) {
                ASSERT_EQ(line[x], a[x]);
                ASSERT_EQ(line[8 + x], 0) << "attribute 0 is black";
                bool cursor = frame & 32;
                // Attribute 7's mask is 0xAD, so a set glyph pixel (255) becomes 0xAD. While the
                // cursor shows, the whole cell is 255 instead.
                ASSERT_EQ(line[16 + x], cursor ? 255 : (c[x] & 0xAD)) << "frame " << frame;
                ASSERT_EQ(line[24 + x], 0) << "code 0 is empty";
                // Attribute 4 turns every pixel of the full block into 0x05.
                ASSERT_EQ(line[32 + x], 0x05) << "full block in red";
                // Only the low four bits of the attribute select the mask: 200 & 15 = 8, so each
                // pixel is either 0 or colormask[8].
                ASSERT_TRUE(line[40 + x] == 0 || line[40 + x] == colormask[200 & 15]);
            }
        }
        // The screen has 40 × 30 = 1200 cells, so index 1200 is the first one past it.
        videoInstance.textCursor = 1200;  // outside the screen: no cell shows a cursor
        videoInstance.current_frame = 32;
        fixedFontDrawLine(&fixedFontInstanceVga, line, tram, tram_fx, uint16_t(r * 128));
        for (int x = 0; x < 8; ++x) ASSERT_EQ(line[16 + x], glyphRow('C', r)[x] & 0xAD);
    }
    EXPECT_EQ(fontChecksum(), before) << "the glyph bitmap is never written";
}

// The text mode on the monitor: a screen written through the console.
class TextMode : public VideoFixture {};

// The monitor's cell (col, row) of the text screen: 8x16 pixels from window column 1.
bool cellMatches(const Monitor::Frame& f, int col, int row, uint8_t code, uint8_t colour, bool cursor) {
    const int x0 = Monitor::columnAt(974) + col * 8;
    for (int r = 0; r < 16; ++r)
        for (int x = 0; x < 8; ++x) {
            // A shown cursor fills the cell with 255; otherwise the glyph's bytes are masked by
            // the cell's colour.
            uint8_t want = cursor ? 255 : (glyphRow(code, r)[x] & colour);
            if (f.at(x0 + x, row * 16 + r) != want) return false;
        }
    return true;
}

TEST_F(TextMode, ConsoleTextShowsInItsColoursWithTheCursorBlinking) {
    videoMode(VT40x30);
    // The frame in colour 9 takes the border cells; the text below starts at cell 41, row 1 column
    // 1, inside it.
    textToolsDrawBox(0, 0, 40, 30, 9);
    textToolsSetFx(14);
    videoInstance.textCursor = 41;
    textToolsPrint("Keydown: ");
    textToolsSetFx(10);
    textToolsPrintLn("0x1C 'a'");
    textToolsSetFx(12);
    textToolsPutCh(char(1));
    textToolsPutCh(char(2));
    textToolsDrawText(2, 28, "row 28", 15);
    // All 256 glyphs in rows 10 to 17, in the sixteen colours.
    textToolsSetOffset(0, 0);
    // Places 32 glyphs per row from column 4, so code c lands at row 10 + c / 32, column 4 + c %
    // 32, with the low four bits of c as its colour. PutChar counts from the zero offset and does
    // not move the cursor.
    for (int c = 0; c < 256; ++c) textToolsPutChar(uint8_t(4 + (c % 32)), uint8_t(10 + c / 32), uint8_t(c), uint8_t(c % 16));
    // Starting at 41, the 9 characters of "Keydown: " give 50 and eight more give 58. The line end
    // moves to 80 and the two PutCh calls move it to 82; DrawText and PutChar leave it alone.
    ASSERT_EQ(videoInstance.textCursor, 82);

    // Run until the cursor is shown and until it is hidden; compare every cell each time.
    bool seenOn = false, seenOff = false;
    // The cursor changes every 32 frames, so 80 frames cover both states at least once. The loop
    // ends as soon as both states have been seen.
    for (int i = 0; i < 80 && !(seenOn && seenOff); ++i) {
        runFrames(1);
        const Monitor::Frame& f = lastFrame();
        EXPECT_EQ(f.timing.lines, 530);
        // The frame counter while that frame was sent: one below the current one.
        bool cursorOn = ((videoInstance.current_frame - 1) & 32) != 0;
        int wrong = 0;
        for (int row = 0; row < 30; ++row)
            for (int col = 0; col < 40; ++col) {
                int cell = row * 40 + col;
                bool cursor = cursorOn && cell == videoInstance.textCursor;
                // The expected colour is the mask for the low four bits of the cell's attribute,
                // as the line drawer applies it.
                wrong += !cellMatches(f, col, row, uint8_t(tram[cell]), colormask[tram_fx[cell] & 15], cursor);
            }
        EXPECT_EQ(wrong, 0) << "frame " << f.index;
        // Only the first frame of each cursor state is saved.
        if (cursorOn && !seenOn) save(f, "text_mode_cursor_on");
        if (!cursorOn && !seenOff) save(f, "text_mode_cursor_off");
        (cursorOn ? seenOn : seenOff) = true;
    }
    EXPECT_TRUE(seenOn && seenOff);
}

TEST_F(TextMode, VblankIsSetTwicePerFrame) {
    videoMode(VT40x30);
    runFrames(1);
    // Waits until the frame counter moves, so the counting below starts within 500 cycles of a
    // frame's beginning.
    int32_t frame = videoInstance.current_frame;
    while (videoInstance.current_frame == frame) board.runFor(500);
    std::vector<int> setInPeriod;
    // Clears any flag left from earlier so that only sets within the following frame count.
    videoInstance.vblank_flag = 0;
    // Samples in quarter-line steps (5338 / 4 cycles) across 530 lines; period / 4 gives the line
    // in which the flag rose.
    for (int period = 0; period < 530 * 4; ++period) {
        board.runFor(5338 / 4);
        if (videoInstance.vblank_flag) {
            setInPeriod.push_back(period / 4);
            videoInstance.vblank_flag = 0;
        }
    }
    EXPECT_EQ(setInPeriod, (std::vector<int>{514, 515})) << "for display lines 479 and 480";
}

// The console's edge cases on the planes.
class Console : public VideoFixture {
protected:
    // Each test starts in the 40 × 30 text mode, with cleared planes and attribute 7 in every
    // cell.
    void SetUp() override {
        VideoFixture::SetUp();
        videoMode(VT40x30);
    }
    // Returns the 40 codes of text row r as a string, zeros included.
    std::string row(int r) { return std::string(tram + r * 40, tram + r * 40 + 40); }
};

TEST_F(Console, PrintWritesTextAndAttributeAndEndsTheTextWithACodeZero) {
    // A marker cell where the text will end, to show what Print writes past the text.
    tram[9] = 'q';
    tram_fx[9] = 3;
    textToolsSetFx(11);
    textToolsPrint("Keydown: ");
    EXPECT_EQ(std::string(tram, 9), "Keydown: ");
    for (int i = 0; i < 9; ++i) EXPECT_EQ(tram_fx[i], 11);
    // Print stores code 0 in the cell after the text but leaves that cell's attribute.
    EXPECT_EQ(tram[9], 0);
    EXPECT_EQ(tram_fx[9], 3) << "the cell after the text keeps its attribute";
    // The cursor stops on that code-0 cell, 9 cells in.
    EXPECT_EQ(videoInstance.textCursor, 9);
    textToolsNewline();
    EXPECT_EQ(videoInstance.textCursor, 40);
}

TEST_F(Console, NewlineOnTheLastRegionRowScrollsOnce) {
    // Fills row r with the letter 'a' + r and gives the last row attribute 5, to show that
    // scrolling leaves that row alone.
    for (int r = 0; r < 30; ++r) memset(tram + r * 40, 'a' + r, 40);
    memset(tram_fx + 1160, 5, 40);
    // 1125 / 40 = 28, the last row of the scroll region, which ends at cell 1160, the start of row
    // 29.
    videoInstance.textCursor = 1125;  // row 28
    textToolsNewline();
    // Rows 1 to 28 move up one row, row 28 is cleared to code 0 with attribute 7, and the cursor
    // goes to the start of row 28, cell 1120.
    EXPECT_EQ(videoInstance.textCursor, 1120);
    EXPECT_EQ(row(0), std::string(40, 'b'));
    EXPECT_EQ(row(27), std::string(40, 'a' + 28));
    EXPECT_EQ(row(28), std::string(40, '\0'));
    for (int i = 1120; i < 1160; ++i) ASSERT_EQ(tram_fx[i], 7);
    EXPECT_EQ(row(29), std::string(40, 'a' + 29)) << "row 29 is outside the region";
    for (int i = 1160; i < 1200; ++i) ASSERT_EQ(tram_fx[i], 5);
}

TEST_F(Console, PrintAtTheEndOfTheRegionScrollsAndContinuesAboveIt) {
    videoInstance.textCursor = 1150;
    // From 1150 only ten characters fit before cell 1160. Reaching 1160 scrolls once, so those ten
    // move up to 1110, the other ten follow at 1120, and the cursor ends at 1130.
    textToolsPrint("abcdefghijklmnopqrst");
    EXPECT_EQ(std::string(tram + 1110, 20), "abcdefghijklmnopqrst");
    EXPECT_EQ(videoInstance.textCursor, 1130);

    videoInstance.textCursor = 1159;
    // 'Z' goes to 1159. The cursor reaching 1160 scrolls, which moves 'Z' to 1119 and the earlier
    // text another 40 cells up, to 1070.
    textToolsPutCh('Z');
    EXPECT_EQ(tram[1119], 'Z');
    EXPECT_EQ(videoInstance.textCursor, 1120);
    EXPECT_EQ(std::string(tram + 1070, 20), "abcdefghijklmnopqrst") << "scrolled once more";
}

TEST_F(Console, BoxFramesTheScreenAndDrawTextKeepsTheCursor) {
    // Sets an offset of (3, 3), which is 123 cells, before drawing the box. The box is still drawn
    // from the screen corner and leaves the offset at 0.
    textToolsSetOffset(3, 3);
    textToolsDrawBox(0, 0, 40, 30, 2);
    // The corners are 201, 187, 200 and 188, the horizontal edges 205 and the vertical edges 186,
    // the glyphs the font test checks to join.
    EXPECT_EQ(uint8_t(tram[0]), 201);
    EXPECT_EQ(uint8_t(tram[39]), 187);
    EXPECT_EQ(uint8_t(tram[1160]), 200);
    EXPECT_EQ(uint8_t(tram[1199]), 188);
    EXPECT_EQ(uint8_t(tram[1]), 205);
    EXPECT_EQ(uint8_t(tram[1198]), 205);
    EXPECT_EQ(uint8_t(tram[40]), 186);
    EXPECT_EQ(uint8_t(tram[79]), 186);
    EXPECT_EQ(tram[41], 0) << "the inside stays";
    EXPECT_EQ(tram_fx[0], 2);
    EXPECT_EQ(textToolsOffset, 0);

    videoInstance.textCursor = 17;
    // DrawText sets the offset to its own position, 2 × 40 + 5 = 85, and keeps the cursor.
    textToolsDrawText(5, 2, "hi", 13);
    EXPECT_EQ(std::string(tram + 85, 2), "hi");
    EXPECT_EQ(tram_fx[86], 13);
    EXPECT_EQ(textToolsOffset, 85);
    EXPECT_EQ(videoInstance.textCursor, 17);
    // PutChar counts from that offset: column 1, row 0 is cell 86.
    textToolsPutChar(1, 0, 'x', 4);
    EXPECT_EQ(tram[86], 'x');
}

TEST_F(Console, NothingIsWrittenOutsideThePlanes) {
    // A string longer than the region and positions past the screen.
    std::string longText(1500, 'L');
    textToolsPrint(longText.c_str());
    EXPECT_LT(videoInstance.textCursor, 1160);
    // Cell 1199, the last of the screen, takes the 'o'; the rest of the text would lie past the
    // planes.
    textToolsDrawText(39, 29, "overflowing", 1);
    EXPECT_EQ(tram[1199], 'o');
    // The box's top left is at 25 × 40 + 30 = 1030. At 20 cells wide it ends at 1049 on row 26,
    // and its lower rows run past cell 1199.
    textToolsDrawBox(30, 25, 20, 10, 1);
    // The offset becomes 29 × 40 = 1160, so PutChar at row 5 below it would be cell 1360, past the
    // planes.
    textToolsSetOffset(0, 29);
    textToolsPutChar(0, 5, 'x', 1);
    // Inside the planes the calls did what fits; beyond them (the sanitizer build would
    // report it) nothing.
    EXPECT_EQ(tram_fx[1199], 1);
    EXPECT_EQ(uint8_t(tram[1030]), 201);
    // 1190 is row 29, column 30: the box's left edge.
    EXPECT_EQ(uint8_t(tram[1190]), 186);
    EXPECT_EQ(uint8_t(tram[1049]), 187) << "the right edge wraps onto the next row, as the cells run";
}

TEST_F(Console, OutsideTheTextModeTheConsoleDoesNothing) {
    // In a graphics mode, the console calls below are expected to leave the text plane and the
    // cursor untouched.
    videoMode(V280x200x8VD);
    videoInstance.textCursor = 0;
    textToolsPrint("x");
    textToolsNewline();
    textToolsPutCh('y');
    textToolsScrollUp();
    EXPECT_EQ(tram[0], 0);
    EXPECT_EQ(videoInstance.textCursor, 0);
}

}  // namespace
