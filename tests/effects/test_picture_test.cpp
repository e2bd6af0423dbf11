// The test picture and its patterns.
#include <gtest/gtest.h>

#include <vector>

#include "effects/fixedfont.h"
#include "effects/tests.h"
#include "fonts/font_vga8x16.h"
#include "frame_fixture.h"
#include "pixel_png.h"

class TestPicture : public FrameTest {
protected:
    // drawTestGraphic writes a caption, so the VGA 8x16 font is set up before each test on a frame
    // filled with 0x11.
    void SetUp() override {
        useFrame(320, 240, 0x11);
        fixedFontInit(&fixedFontInstanceVga, font_vga8x16, 8, 16);
    }
};

TEST_F(TestPicture, ListedPixelValues) {
    drawTestGraphic(target());
    const struct {
        int x, y;
        uint8_t v;
    } spots[] = {
        {0, 0, 0},      {1, 0, 255},     {32, 24, 255},   {63, 24, 255},   {64, 24, 63},    {96, 24, 248},
        {256, 58, 0},   {32, 59, 0},     {64, 59, 1},     {287, 72, 7},    {64, 73, 8},     {96, 87, 64},
        {160, 87, 128}, {287, 100, 192}, {33, 101, 1},    {287, 115, 255}, {40, 116, 1},    {32, 124, 8},
        {287, 179, 255}, {64, 180, 192}, {287, 214, 255}, {32, 215, 0},    {33, 215, 255},  {0, 24, 0},
        {289, 24, 255},
        // the circle's extremes, two of them over stripe rows
        {160, 19, 255}, {160, 219, 255}, {60, 119, 255}, {260, 119, 255},
    };
    // Includes the edge stripes, where odd columns are 255 and even ones 0, and the bar and
    // gradient bands.
    for (const auto& s : spots) EXPECT_EQ(px(s.x, s.y), s.v) << s.x << "," << s.y;
}

TEST_F(TestPicture, BandsAsLaidOut) {
    drawTestGraphic(target());
    const uint8_t bars[8] = {255, 63, 248, 56, 199, 7, 192, 0};
    // The circle ring, radius 98 to 102 around (160,119), and the caption box are skipped by the
    // band check.
    auto onCircleOrCaption = [](int x, int y) {
        const int dx = x - 160, dy = y - 119;
        const int d2 = dx * dx + dy * dy;
        return (d2 >= 98 * 98 && d2 <= 102 * 102) || (x >= 92 && x <= 227 && y >= 112 && y <= 127);
    };
    // Row 239 is left out here; the next test shows the graphic never writes it.
    for (int y = 0; y < 239; y++)
        for (int x = 0; x < 320; x++) {
            if (onCircleOrCaption(x, y)) continue;
            // i is the column within the 256-wide middle area. For example, at row 124, column 32
            // gives i = 0 and 0 + 8*1 + 0 = 8, and column 64 at row 180 gives bars[7-1] = 192.
            const int i = x - 32;
            int want;
            if (y <= 23 || y >= 215 || x < 32 || x >= 288)
                want = (x % 2) ? 255 : 0;
            else if (y <= 58)
                want = bars[i / 32];
            else if (y <= 72)
                want = i / 32;
            else if (y <= 86)
                want = 8 * (i / 32);
            else if (y <= 100)
                want = 64 * (i / 64);
            else if (y <= 115)
                want = i;
            else if (y <= 179)
                want = ((i / 8) % 8) + 8 * ((y - 116) / 8) + 64 * (i / 64);
            else
                want = bars[7 - i / 32];
            ASSERT_EQ(px(x, y), want) << x << "," << y;
        }
}

TEST_F(TestPicture, WritesRows0To238AndLeavesRow239) {
    drawTestGraphic(target());
    // A snapshot of all 76800 bytes; redrawing over 0x22 reveals any pixel the graphic leaves
    // unwritten.
    std::vector<uint8_t> first(target(), target() + 76800);
    useFrame(320, 240, 0x22);
    drawTestGraphic(target());
    for (int y = 0; y < 240; y++)
        for (int x = 0; x < 320; x++) {
            if (y < 239)
                ASSERT_EQ(px(x, y), first[x + 320 * y]) << "unwritten pixel " << x << "," << y;
            else
                ASSERT_EQ(px(x, y), 0x22) << "row 239 written at column " << x;
        }
}

TEST_F(TestPicture, CaptionBoxHoldsOnlyBlackAndWhite) {
    drawTestGraphic(target());
    int white = 0;
    for (int y = 112; y <= 127; y++)
        for (int x = 92; x <= 227; x++) {
            const uint8_t v = px(x, y);
            ASSERT_TRUE(v == 0 || v == 255) << x << "," << y << " = " << (int)v;
            white += v == 255;
        }
    EXPECT_GT(white, 100);  // the caption's glyphs are there
    // Stores the frame as a PNG with stride 320 under the artifacts directory; the call must
    // report success.
    EXPECT_TRUE(savePixelPng(DEMO_ARTIFACTS "/test_picture_framebuffer.png", target(), 320, 240, 320, 2));
}

using Patterns = TestPicture;

TEST_F(Patterns, GradientWithAnUnknownChannelAndBarsWithoutExtraRows) {
    // Channels 4, 5 and 255 write nothing, so the frame keeps only 0x11.
    for (uint8_t channel : {4, 5, 255}) drawGradient(target(), 10, 10, 64, 5, channel);
    EXPECT_EQ(frame().countNot(0x11), 0u);
    // With 0 as its last argument the bars take a single row, y = 30. The width of 64 makes eight
    // bars of 8 columns each.
    drawColorbars(target(), 16, 30, 64, 0);
    expectOthers(0x11, [](int x, int y) { return y == 30 && x >= 16 && x < 80; });
    for (int x = 16; x < 80; x++) EXPECT_EQ(px(x, 30), ((const uint8_t[]){255, 63, 248, 56, 199, 7, 192, 0})[(x - 16) / 8]);
}

TEST_F(Patterns, ColorbarsOfAWidthUpTo295PlaceTheirBarsByEightBitOffsets) {
    // 295 / 8 gives bars 36 wide. The last bar starts at 7*36 = 252 and they end at 288. A last
    // argument of 2 writes rows 0..2.
    drawColorbars(target(), 0, 0, 295, 2);  // bars of 36, the last from column 252
    for (int y = 0; y <= 2; y++) {
        EXPECT_EQ(px(251, y), 192);
        EXPECT_EQ(px(252, y), 0);
        EXPECT_EQ(px(287, y), 0);
        EXPECT_EQ(px(288, y), 0x11);  // the first row's bars end at 8 x 36
    }
    expectOthers(0x11, [](int x, int y) { return y <= 2 && x < 295; });
}

TEST_F(Patterns, StripeRowsAndWholeFrame) {
    drawVerticalsNumLinesRows(target() + 320 * 3 + 4, 2, 21);  // 21 bytes: two stores of eight
    // The 21 requested bytes become two 8-byte stores per row, columns 4..19; the stripe starts
    // with 0 and alternates.
    expectOthers(0x11, [](int x, int y) { return (y == 3 || y == 4) && x >= 4 && x < 20; });
    EXPECT_EQ(px(4, 3), 0);
    EXPECT_EQ(px(5, 4), 255);
    // Neither the narrow call nor the call with 0 rows changes pixel (0,0).
    drawVerticalsNumLinesRows(target(), 5, 7);  // narrower than one store
    drawVerticalsNumLinesRows(target(), 0, 64);
    EXPECT_EQ(px(0, 0), 0x11);
    drawVerticals(target());
    for (int y = 0; y < 240; y++)
        for (int x = 0; x < 320; x++) ASSERT_EQ(px(x, y), (x % 2) ? 255 : 0);
}

TEST_F(Patterns, AllColorsInBothLayouts) {
    // With scale 2 the block is 64x16. Red steps every 2 columns, green (8 each) every 2 rows, and
    // blue (64 each) every 16 columns. The last pixel is 7 + 56 + 192 = 255.
    drawAllColors4x1(target(), 8, 8, 2);
    expectOthers(0x11, [](int x, int y) { return x >= 8 && x < 72 && y >= 8 && y < 24; });
    EXPECT_EQ(px(8, 8), 0);
    EXPECT_EQ(px(10, 8), 1);
    EXPECT_EQ(px(8, 10), 8);
    EXPECT_EQ(px(8 + 16, 8), 64);
    EXPECT_EQ(px(71, 23), 255);

    useFrame(320, 240, 0x11);
    // With scale 3 the block is 48x48, split into 24-pixel quadrants for blue 0, 1, 2 and 3. One
    // step right and down from the origin is 1 + 8 = 9.
    drawAllColors2x2(target(), 100, 50, 3);
    expectOthers(0x11, [](int x, int y) { return x >= 100 && x < 148 && y >= 50 && y < 98; });
    EXPECT_EQ(px(100, 50), 0);
    EXPECT_EQ(px(100 + 24, 50), 64);   // blue 1 top right
    EXPECT_EQ(px(100, 50 + 24), 128);  // blue 2 bottom left
    EXPECT_EQ(px(147, 97), 255);       // blue 3 bottom right, red 7, green 7
    EXPECT_EQ(px(103, 53), 9);

    useFrame(320, 240, 0x11);
    // Scale 0 in either layout writes nothing.
    drawAllColors4x1(target(), 0, 0, 0);
    drawAllColors2x2(target(), 0, 0, 0);
    EXPECT_EQ(frame().countNot(0x11), 0u);
}

TEST_F(Patterns, Verticals2WhiteFirstAndAnOddLastColumnLeftAlone) {
    for (uint16_t start : {0, 1, 4}) {
        useFrame(320, 240, 0x11);
        // From column start on rows 2..5 the pattern alternates white then black over 20 columns.
        // The 21st column is left as it was, for even and odd starts alike.
        drawVerticals2(target(), start, 2, 21, 3);
        for (int y = 2; y <= 5; y++) {
            for (int i = 0; i < 20; i++) ASSERT_EQ(px(start + i, y), (i % 2) ? 0 : 255) << start << ": " << i;
            EXPECT_EQ(px(start + 20, y), 0x11);
        }
        expectOthers(0x11, [&](int x, int y) { return y >= 2 && y <= 5 && x >= start && x < start + 21; });
    }
}
