// Frame-buffer primitives.
#include <gtest/gtest.h>

#include "effects/simple.h"
#include "guarded_buffer.h"

TEST(BoxBlit, CopiesEveryByteOfTheBoxIncludingZeroAndNothingElse) {
    // 16x6 source with a 0 byte in the middle of the box; 20x10 target filled with 9.
    GuardedBuffer src(16 * 6);
    for (size_t i = 0; i < src.size(); i++) src[i] = (uint8_t)(i + 1);
    src[3 + 2 * 16] = 0;
    GuardedBuffer target(20 * 10, 9);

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
    boxBlit(target.data(), src.data(), 8, 8, 0, 0, 0, 0, 8, 0);
    boxBlit(target.data(), src.data(), 8, 8, 0, 0, 0, 0, 0, 8);
    EXPECT_EQ(target.countNot(9), 0u);
    EXPECT_TRUE(target.guardsIntact());
}

TEST(ColorDim, EndRowsAreOffAndIdentityAndLevelsNeverExceedTheValue) {
    for (int v = 0; v < 8; v++) {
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
            EXPECT_GE(colorDim[l][v], colorDim[l - 1][v]);
        }
}
