// Frame-buffer primitives.
#include <gtest/gtest.h>

#include "effects/simple.h"
#include "frame_fixture.h"
#include "guarded_buffer.h"

TEST(BoxBlit, CopiesEveryByteOfTheBoxIncludingZeroAndNothingElse) {
    // 16x6 source with a 0 byte in the middle of the box; 20x10 target filled with 9.
    GuardedBuffer src(16 * 6);
    // Source bytes are i+1 for i below 96, so none of them equals the fill value 9. Only the
    // planted byte is 0.
    for (size_t i = 0; i < src.size(); i++) src[i] = (uint8_t)(i + 1);
    src[3 + 2 * 16] = 0;
    GuardedBuffer target(20 * 10, 9);

    // Argument order: target stride 20, source stride 16, source origin (2,1), target origin
    // (5,4), width 4, height 3. For example, target (6,5) reads source (3,2), which holds the
    // planted 0.
    boxBlit(target.data(), src.data(), 20, 16, 2, 1, 5, 4, 4, 3);

    for (int y = 0; y < 10; y++) {
        for (int x = 0; x < 20; x++) {
            const bool inside = x >= 5 && x < 9 && y >= 4 && y < 7;
            const uint8_t want = inside ? src.at(x - 5 + 2, y - 4 + 1, 16) : 9;
            EXPECT_EQ(target.at(x, y, 20), want) << x << "," << y;
        }
    }
    EXPECT_EQ(target.at(6, 5, 20), 0);  // the 0 of the source is copied like any value
    EXPECT_TRUE(target.guardsIntact());
}

TEST(BoxBlit, EmptyBoxWritesNothing) {
    GuardedBuffer src(64, 1);
    GuardedBuffer target(64, 9);
    // A zero height, then a zero width: neither call may write anything.
    boxBlit(target.data(), src.data(), 8, 8, 0, 0, 0, 0, 8, 0);
    boxBlit(target.data(), src.data(), 8, 8, 0, 0, 0, 0, 0, 8);
    EXPECT_EQ(target.countNot(9), 0u);
    EXPECT_TRUE(target.guardsIntact());
}

TEST(BoxBlit, WholeBoxAtTheEndOfBothBuffers) {
    // The box's last row is the last row of both buffers: nothing past them is touched.
    GuardedBuffer src(8 * 4, 3);
    GuardedBuffer target(12 * 5, 0);
    // The whole 8x4 source lands at (4,1) in the 12x5 target, covering columns 4..11 and rows
    // 1..4. Those are the target's last column and last row, so the box is 32 bytes.
    boxBlit(target.data(), src.data(), 12, 8, 0, 0, 4, 1, 8, 4);
    EXPECT_EQ(target.countNot(0), 32u);
    EXPECT_EQ(target.at(11, 4, 12), 3);
    EXPECT_TRUE(src.guardsIntact());
    EXPECT_TRUE(target.guardsIntact());
}

TEST(ColorDim, EndRowsAreOffAndIdentityAndLevelsNeverExceedTheValue) {
    for (int v = 0; v < 8; v++) {
        // colorDim is indexed [level][value]: level 0 turns every value off and level 7 leaves it
        // as is.
        EXPECT_EQ(colorDim[0][v], 0);
        EXPECT_EQ(colorDim[7][v], v);
    }
    // The hand-set rows: spot values that a formula would not give.
    EXPECT_EQ(colorDim[4][4], 3);
    EXPECT_EQ(colorDim[4][5], 3);
    EXPECT_EQ(colorDim[4][6], 3);
    EXPECT_EQ(colorDim[1][4], 1);
    EXPECT_EQ(colorDim[2][7], 2);
    EXPECT_EQ(colorDim[5][7], 5);
    for (int l = 1; l < 8; l++)
        for (int v = 0; v < 8; v++) {
            EXPECT_LE(colorDim[l][v], v);
            // Each entry is at most its value and never falls as the level rises.
            EXPECT_GE(colorDim[l][v], colorDim[l - 1][v]);
        }
}

using WholeFrame = FrameTest;

TEST_F(WholeFrame, ClearsAndCopiesCoverExactlyOneFrame) {
    // A larger buffer than one frame shows that the byte after the frame stays.
    GuardedBuffer big(56000 + 1, 0x11);
    blankScreenColor(big.data(), 7);
    EXPECT_EQ(big.countNot(7), 1u);
    EXPECT_EQ(big[56000], 0x11);

    blankScreen(big.data());
    EXPECT_EQ(big.countNot(0), 1u);
    EXPECT_EQ(big[56000], 0x11);

    // The image has one byte more than a frame so that copying past 56000 bytes would show up in
    // big[56000].
    std::vector<char> image(56001);
    for (size_t i = 0; i < image.size(); i++) image[i] = (char)(i * 7 + 1);
    showImage(big.data(), image.data());
    for (size_t i = 0; i < 56000; i++) ASSERT_EQ(big[i], (uint8_t)image[i]) << i;
    EXPECT_EQ(big[56000], 0x11);
    EXPECT_TRUE(big.guardsIntact());
}

TEST_F(WholeFrame, UsesTheGeometryOfTheCurrentMode) {
    useFrame(320, 240, 1);
    // After switching to 320x240, blankScreen clears all 76800 bytes, not just 56000.
    blankScreen(target());
    EXPECT_EQ(frame().countNot(0), 0u);
}

using Pixels = FrameTest;

TEST_F(Pixels, DrawPixelAddressesColumnPlusRowTimesStride) {
    drawPixel(target(), 279, 199, 5);
    drawPixel(target(), 0, 1, 6);
    // The address is x + y*280: 279 + 199*280 = 55999 and 0 + 1*280 = 280.
    EXPECT_EQ(frame()[55999], 5);
    EXPECT_EQ(frame()[280], 6);
    EXPECT_EQ(frame().countNot(0), 2u);
}

using VerticalRuns = FrameTest;

TEST_F(VerticalRuns, DownClearsAWholeColumnAndNothingElse) {
    useFrame(280, 200, 9);
    drawVerticalLineDown(target(), 0, 0, 0, 200);
    expectOthers(9, [&](int x, int) { return x == 0; });
    for (int y = 0; y < 200; y++) EXPECT_EQ(px(0, y), 0);
}

TEST_F(VerticalRuns, RowsOfEachDirection) {
    struct Case {
        const char* name;
        void (*draw)(uint8_t*, uint8_t, uint16_t, uint16_t, uint16_t);
        int first, last;  // rows written
    };
    const Case cases[] = {
        {"down", drawVerticalLineDown, 10, 12},
        {"up", drawVerticalLineUp, 8, 10},
        {"sym", drawVerticalLineSym, 7, 12},
    };
    for (const Case& c : cases) {
        useFrame(280, 200, 0);
        // Arguments are colour 4, column 17, row 10, length 3. Down covers rows 10..12 and up ends
        // at row 10. Sym covers rows 7 to 12: length rows above row 10, row 10 itself, and
        // length-1 rows below.
        c.draw(target(), 4, 17, 10, 3);
        expectOthers(0, [&](int x, int y) { return x == 17 && y >= c.first && y <= c.last; });
        for (int y = c.first; y <= c.last; y++) EXPECT_EQ(px(17, y), 4) << c.name << " row " << y;
        EXPECT_TRUE(frame().guardsIntact()) << c.name;
    }
}

TEST_F(VerticalRuns, RunsReachingTheFrameEdges) {
    // Up from the bottom row to the top row, symmetric over the whole height.
    drawVerticalLineUp(target(), 3, 279, 199, 200);
    drawVerticalLineSym(target(), 4, 1, 100, 100);
    for (int y = 0; y < 200; y++) {
        EXPECT_EQ(px(279, y), 3);
        EXPECT_EQ(px(1, y), 4);
    }
    EXPECT_EQ(frame().countNot(0), 400u);
}

TEST_F(VerticalRuns, ZeroLengthWritesNothing) {
    drawVerticalLineDown(target(), 1, 5, 5, 0);
    drawVerticalLineUp(target(), 1, 5, 5, 0);
    drawVerticalLineSym(target(), 1, 5, 5, 0);
    EXPECT_EQ(frame().countNot(0), 0u);
}

using SolidBoxes = FrameTest;

TEST_F(SolidBoxes, BothFormsFillExactlyTheBox) {
    for (int form = 0; form < 2; form++) {
        useFrame(280, 200, 0);
        if (form == 0)
            drawSolid(target(), 6, 5, 5, 3, 2);
        else
            drawSolid8(target(), 6, 5, 5, 3, 2);
        expectOthers(0, [](int x, int y) { return x >= 5 && x <= 7 && y >= 5 && y <= 6; });
        for (int y = 5; y <= 6; y++)
            for (int x = 5; x <= 7; x++) EXPECT_EQ(px(x, y), 6) << "form " << form;
    }
}

TEST_F(SolidBoxes, EmptyBoxesWriteNothing) {
    drawSolid(target(), 6, 5, 5, 0, 2);
    drawSolid(target(), 6, 5, 5, 3, 0);
    drawSolid8(target(), 6, 5, 5, 0, 2);
    drawSolid8(target(), 6, 5, 5, 3, 0);
    EXPECT_EQ(frame().countNot(0), 0u);
}

TEST_F(SolidBoxes, LargestBoxesEndAtTheLastPixel) {
    // 8-bit box of 255 x 255 in a 320x240-wide frame's corner and a full-frame solid box.
    useFrame(320, 256, 0);
    // Columns 65..319 and rows 1..255 end exactly at the last pixel; column 64 must stay clear.
    drawSolid8(target(), 2, 65, 1, 255, 255);
    EXPECT_EQ(frame().countNot(0), 255u * 255u);
    EXPECT_EQ(px(319, 255), 2);
    EXPECT_EQ(px(64, 1), 0);
    // A solid box the size of the whole 320x256 frame must leave no byte other than 3.
    drawSolid(target(), 3, 0, 0, 320, 256);
    EXPECT_EQ(frame().countNot(3), 0u);
}

using TransparentBlit = FrameTest;

TEST_F(TransparentBlit, ZeroBytesKeepTheBackgroundOthersOverwriteIt) {
    useFrame(280, 200, 0x2A);
    // 40x40 badge-like picture: a ring of colour with a transparent middle and corners.
    std::vector<uint8_t> blob(40 * 40);
    for (int y = 0; y < 40; y++)
        for (int x = 0; x < 40; x++) {
            const int d2 = (x - 20) * (x - 20) + (y - 20) * (y - 20);
            // The ring has squared distance 100 to 399 from (20,20). Its bytes run from 1 to 250
            // and are never 0, so only the middle and the corners are transparent.
            blob[x + 40 * y] = (d2 >= 100 && d2 < 400) ? (uint8_t)(1 + (x + y) % 250) : 0;
        }
    // The blob goes into the fixture's frame, not through target(). It covers columns 1..40 and
    // rows 0..39.
    blobBlitTransparent(blob.data(), 0, 0, 1, 0, 40, 40);
    for (int y = 0; y < 200; y++)
        for (int x = 0; x < 280; x++) {
            const bool inBox = x >= 1 && x <= 40 && y <= 39;
            const uint8_t b = inBox ? blob[(x - 1) + 40 * y] : 0;
            ASSERT_EQ(px(x, y), b != 0 ? b : 0x2A) << x << "," << y;
        }
}

TEST_F(TransparentBlit, DenseRowsIntoTheBottomRightCornerOfTheRenderBuffer) {
    const uint8_t blob[4] = {1, 2, 3, 4};
    // The 2x2 row-major blob fills the last two columns and rows: 1 and 2 go on row 198, 3 and 4
    // on row 199.
    blobBlitTransparent(blob, 0, 0, 278, 198, 2, 2);
    EXPECT_EQ(px(279, 198), 2);
    EXPECT_EQ(px(278, 199), 3);
    EXPECT_EQ(px(278, 198), 1);
    EXPECT_EQ(px(279, 199), 4);
    EXPECT_EQ(frame().countNot(0), 4u);
}
