// Proportional fonts: measuring the strips, widths, and the three ways of drawing.
#include <gtest/gtest.h>

#include <string.h>

#include "effects/font.h"
#include "fonts/font_strips.h"
#include "frame_fixture.h"
#include "pixel_png.h"

namespace {

// Reads the strip byte at column x and row y; the strip is stored row by row with mapWidth bytes
// per row. The cast makes bytes above 127 compare as 0 to 255.
uint8_t stripAt(const t_fontInstance& f, int x, int y) {
    return (uint8_t)f.fontData[x + y * f.mapWidth];
}

}  // namespace

// Each test starts on a 280 by 200 frame filled with kBackground, with both fonts measured from
// their strips. Xenon is 663 columns by 23 rows and Blazing Star is 505 by 17.
class Fonts : public FrameTest {
protected:
    void SetUp() override {
        useFrame(280, 200, kBackground);
        // The last two arguments are the strip's width and height. Row 0 holds the glyph markers,
        // so charHeight comes out one less than the height: 23 gives 22 and 17 gives 16.
        fontInit(&xenon, font_xenon2, 663, 23);
        fontInit(&blazing, font_blazingStar, 505, 17);
    }
    // Neither 0 nor 255, so copied black background bytes and the white border both differ from
    // untouched pixels.
    static constexpr uint8_t kBackground = 0xEE;
    t_fontInstance xenon{};
    t_fontInstance blazing{};
};

// The 63 markers, 8 columns apart, give glyphs for codes 33 to 95. The last marker, at 8 * 62 =
// 496, has no marker closing it, and that glyph is expected to measure 0 wide.
TEST_F(Fonts, BlazingStarHas63GlyphsEveryEightColumns) {
    EXPECT_EQ(blazing.numChars, 63);
    EXPECT_EQ(blazing.charHeight, 16);
    EXPECT_EQ(blazing.mapWidth, 505);
    EXPECT_EQ(blazing.fontData, font_blazingStar);
    for (int k = 0; k < 63; k++) {
        EXPECT_EQ(blazing.charOffset[k], 8 * k);
        EXPECT_EQ(blazing.charWidth[k], k < 62 ? 8 : 0) << "code " << 33 + k;
    }
}

// The record's target fields are filled in beforehand; fontInit must change only the measurement
// fields.
TEST_F(Fonts, XenonHas64GlyphsWithTheTabulatedWidthsAndLeavesOtherFieldsAlone) {
    t_fontInstance f;
    memset(&f, 0, sizeof f);
    uint8_t someBuffer[4];
    f.targetVram = someBuffer;
    f.targetVramStride = 1234;
    fontInit(&f, font_xenon2, 663, 23);
    EXPECT_EQ(f.targetVram, someBuffer);
    EXPECT_EQ(f.targetVramStride, 1234);
    EXPECT_EQ(f.numChars, 64);
    EXPECT_EQ(f.charHeight, 22);
    EXPECT_EQ(f.mapWidth, 663);
    EXPECT_EQ(f.fontData, font_xenon2);

    // Offsets are running sums of the widths before them: '0' at 36 plus 16 puts '1' at 52, and
    // '1' at 52 plus 14 puts '2' at 66.
    struct {
        char c;
        uint8_t width;
        uint16_t offset;
    } const spots[] = {{'!', 2, 0},   {'-', 2, 24},  {'.', 8, 26},  {'/', 2, 34},  {'0', 16, 36},
                       {'1', 14, 52}, {'2', 16, 66}, {'9', 16, 178}, {':', 8, 194}, {';', 2, 202},
                       {'<', 17, 204}, {'=', 2, 221}, {'>', 17, 223}, {'?', 2, 240}, {'@', 2, 242},
                       {'A', 16, 244}, {'I', 8, 372}, {'M', 17, 428}, {'W', 17, 589}, {'Z', 16, 638},
                       {'[', 3, 654}, {'\\', 1, 657}, {'`', 1, 661}};
    for (const auto& s : spots) {
        EXPECT_EQ(fontGetCharWidth(&f, s.c), s.width) << s.c;
        EXPECT_EQ(f.charOffset[s.c - 33], s.offset) << s.c;
    }
    EXPECT_EQ(f.charWidth[0], 2);  // the 65th marker closes code 96 only
}

// The copied Xenon record has width 1 in slots 62 and 63. Measuring Blazing Star must clear both,
// including slot 63, for which Blazing Star has no glyph at all.
TEST_F(Fonts, InitOnAUsedRecordMeasuresAfresh) {
    t_fontInstance f = xenon;  // widths of another strip in the record
    fontInit(&f, font_blazingStar, 505, 17);
    EXPECT_EQ(f.numChars, 63);
    EXPECT_EQ(f.charWidth[62], 0);
    EXPECT_EQ(f.charWidth[63], 0);
}

TEST_F(Fonts, CharWidths) {
    // For Xenon, codes below 33 (space, NUL, newline) all measure 8 columns.
    EXPECT_EQ(fontGetCharWidth(&xenon, ' '), 8);
    EXPECT_EQ(fontGetCharWidth(&xenon, '\0'), 8);
    EXPECT_EQ(fontGetCharWidth(&xenon, '\n'), 8);
    EXPECT_EQ(fontGetCharWidth(&xenon, 'H'), 16);
    EXPECT_EQ(fontGetCharWidth(&blazing, '_'), 0);
    EXPECT_EQ(fontGetCharWidth(&blazing, 'Q'), 8);
    // Codes without a glyph: none of either font, whatever the signedness of char.
    EXPECT_EQ(fontGetCharWidth(&blazing, '`'), 0);
    EXPECT_EQ(fontGetCharWidth(&xenon, 'a'), 0);
    EXPECT_EQ(fontGetCharWidth(&xenon, (char)200), 0);
}

// Expects fontRenderChar to return the glyph width and to copy strip rows 1 to 21 to screen rows y
// + 1 to y + 21, zero bytes included.
TEST_F(Fonts, RenderCharCopiesTheWholeGlyphBoxOpaque) {
    const int off = xenon.charOffset['A' - 33];
    EXPECT_EQ(fontRenderChar(&xenon, target(), 'A', 20, 30), 16);
    int zeros = 0;
    for (int r = 1; r <= 21; r++)
        for (int i = 0; i < 16; i++) {
            EXPECT_EQ(px(20 + i, 30 + r), stripAt(xenon, off + i, r)) << i << "," << r;
            zeros += stripAt(xenon, off + i, r) == 0;
        }
    EXPECT_GT(zeros, 0);  // background bytes are copied as black
    // Nothing outside the 16 by 21 box at columns 20 to 35, rows 31 to 51, may change.
    expectOthers(kBackground, [](int x, int y) { return x >= 20 && x < 36 && y >= 31 && y <= 51; });
}

TEST_F(Fonts, TextAdvancesSixteenPerSpace) {
    // 'A' is 16 wide and the space advances another 16, so 'B' is expected at 10 + 16 + 16 = 42
    // and columns 26 to 41 stay untouched.
    fontRenderText(&xenon, target(), "A B", 10, 20);
    GuardedBuffer alone(280 * 200, kBackground);
    fontRenderChar(&xenon, alone.data(), 'A', 10, 20);
    fontRenderChar(&xenon, alone.data(), 'B', 42, 20);
    EXPECT_EQ(memcmp(alone.data(), target(), 280 * 200), 0);
    for (int y = 0; y < 200; y++)
        for (int x = 26; x < 42; x++) EXPECT_EQ(px(x, y), kBackground);
}

TEST_F(Fonts, TextStopsAfterTheFirstGlyphReachingTheRightEdge) {
    const char* text = "HHHHHHHHHHHHHHHHHHHH";  // 20 glyphs of 16 columns
    // From x = 8 the 17th glyph ends exactly at column 280: nothing more is drawn.
    fontRenderText(&xenon, target(), text, 8, 20);
    GuardedBuffer want(280 * 200, kBackground);
    // Glyphs i = 0 to 16 start at 8 to 264; the last one ends at 280, the frame's width.
    for (int i = 0; i < 17; i++) fontRenderChar(&xenon, want.data(), 'H', 8 + 16 * i, 20);
    EXPECT_EQ(memcmp(want.data(), target(), 280 * 200), 0);

    // A glyph starting left of the edge is drawn in full, the next one not at all.
    useFrame(284, 100, kBackground);
    fontRenderText(&xenon, target(), text, 8, 20);
    GuardedBuffer want2(284 * 100, kBackground);
    // At width 284 the 18th glyph starts at 8 + 16 * 17 = 280, left of the edge, so it is drawn;
    // the 19th, at 296, is not.
    for (int i = 0; i < 18; i++) fontRenderChar(&xenon, want2.data(), 'H', 8 + 16 * i, 20);
    EXPECT_EQ(memcmp(want2.data(), target(), 284 * 100), 0);
}

TEST_F(Fonts, CharLineIsTransparentAndTwoRowsHigherThanRenderChar) {
    // A column of the Xenon 'O' with both ink and background rows.
    const int off = xenon.charOffset['O' - 33];
    // Finds a column with between 1 and 20 inked rows out of 21, so that both copied ink and kept
    // background are checked. The ASSERT stops the test if no column in the 16-wide glyph
    // qualifies.
    int col = 1;
    for (;; col++) {
        ASSERT_LT(col, 16);
        int ink = 0;
        for (int r = 1; r <= 21; r++) ink += stripAt(xenon, off + col, r) != 0;
        if (ink > 0 && ink < 21) break;
    }

    // Arguments: font, target, glyph column, screen x, screen y, code.
    fontRenderCharLine(&xenon, target(), (uint8_t)col, 100, 50, 'O');
    for (int r = 1; r <= 21; r++) {
        const uint8_t v = stripAt(xenon, off + col, r);
        // Zero bytes leave the background in place.
        EXPECT_EQ(px(100, 50 - 2 + r), v ? v : kBackground) << "strip row " << r;
    }
    // Strip rows 1 to 21 land on rows 49 to 69 of column 100.
    expectOthers(kBackground, [](int x, int y) { return x == 100 && y >= 49 && y <= 69; });

    // Strip row 1 lands on y + 1 with fontRenderChar, on y - 1 with fontRenderCharLine.
    useFrame(280, 200, 0);
    fontRenderChar(&blazing, target(), '#', 40, 60);
    useFrame(280, 200, 0);
    GuardedBuffer& lineFrame = frame();
    // On zero-filled frames, transparency makes no difference, so the eight columns drawn one by
    // one must equal the whole glyph, shifted two rows up.
    for (int col = 0; col < 8; col++) fontRenderCharLine(&blazing, target(), col, 40 + col, 60, '#');
    GuardedBuffer charFrame(280 * 200, 0);
    fontRenderChar(&blazing, charFrame.data(), '#', 40, 60);
    // Starting at y = 2 keeps y - 2 inside the frame.
    for (int y = 2; y < 198; y++)
        for (int x = 40; x < 48; x++) ASSERT_EQ(lineFrame.at(x, y - 2, 280), charFrame.at(x, y, 280)) << x << "," << y;
}

TEST_F(Fonts, CodesWithoutAGlyphDrawNothingAndReadNothingOutside) {
    // Blazing Star covers only codes 33 to 95. Code 32 also draws nothing here, and fontRenderChar
    // returns 0 for it.
    for (int c : {0, 32, 96, 97, 127, 128, 255}) {
        EXPECT_EQ(fontRenderChar(&blazing, target(), (uint8_t)c, 10, 10), 0) << c;
        fontRenderCharLine(&blazing, target(), 0, 10, 10, (uint8_t)c);
    }
    for (int c : {97, 200, 255}) {
        EXPECT_EQ(fontRenderChar(&xenon, target(), (uint8_t)c, 10, 10), 0) << c;
        fontRenderCharLine(&xenon, target(), 3, 10, 10, (uint8_t)c);
    }
    // Columns past the strip's right edge: the last glyph's own column and the border is drawn,
    // nothing further is read.
    fontRenderCharLine(&xenon, target(), 255, 20, 40, '`');
    fontRenderCharLine(&blazing, target(), 255, 20, 40, '_');
    // So far the frame is untouched: a column index far past the strip draws nothing.
    EXPECT_EQ(frame().countNot(kBackground), 0u);
    fontRenderCharLine(&xenon, target(), 1, 20, 40, '`');  // column 662, the border: white
    // Strip row 1 lands on y - 1 = 39.
    EXPECT_EQ(px(20, 39), 255);
    fontRenderText(&xenon, target(), "abc\x7f\xff", 0, 100);
    // The 21 pixels are the single border column drawn above; the text, made only of codes without
    // glyphs, adds none.
    EXPECT_EQ(frame().countNot(kBackground), 21u);
}

// Renders sample lines of both fonts and writes them as a PNG for viewing. The only check is that
// the file was saved.
TEST_F(Fonts, SampleTextsSavedAsPictures) {
    useFrame(280, 200, 0);
    fontRenderText(&xenon, target(), "XENON 0123456789", 4, 4);
    fontRenderText(&xenon, target(), "ABCDEFGHIJKLM", 4, 30);
    fontRenderText(&xenon, target(), "NOPQRSTUVWXYZ", 4, 56);
    fontRenderText(&xenon, target(), "<12:34.5>", 4, 82);
    fontRenderText(&blazing, target(), "BLAZING STAR: QUICK FOX", 4, 120);
    fontRenderText(&blazing, target(), "LAZY DOG! 0123456789", 4, 140);
    fontRenderText(&blazing, target(), "!\"#$%&'()*+,-./:;<=>?@[\\]^", 4, 160);
    EXPECT_TRUE(savePixelPng(DEMO_ARTIFACTS "/font_samples.png", target(), 280, 200, 280, 3));
}
