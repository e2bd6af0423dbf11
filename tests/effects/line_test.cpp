// Line rasterisers.
#include <gtest/gtest.h>

#include <math.h>

#include <vector>

#include "effects/line.h"
#include "frame_fixture.h"

namespace {

// One expected pixel of a drawn line: its position and the byte it must hold.
struct Px {
    int x, y;
    uint8_t v;
};

// A background no line writes lets pixels written with 0 be told apart from untouched ones.
constexpr uint8_t kBackground = 0xEE;  // not a value any of these lines writes

}  // namespace

class Lines : public FrameTest {
protected:
    // Every test starts from a 40x30 frame of kBackground; tests that draw more than once call
    // useFrame again to reset it.
    void SetUp() override { useFrame(40, 30, kBackground); }

    // Exactly the listed pixels hold their values; all others are untouched.
    void expectExactly(const std::vector<Px>& want, const char* what) {
        for (const Px& p : want) EXPECT_EQ(px(p.x, p.y), p.v) << what << " at " << p.x << "," << p.y;
        // The predicate marks the listed positions, and every other pixel must still hold
        // kBackground. The lookup is a linear scan of the list for each pixel.
        expectOthers(kBackground, [&](int x, int y) {
            for (const Px& p : want)
                if (p.x == x && p.y == y) return true;
            return false;
        });
    }
};

TEST_F(Lines, WuColorWorkedExamplesInBothDirections) {
    struct Case {
        const char* name;
        int16_t x0, y0, x1, y1;
        uint8_t r, g, b;
        std::vector<Px> want;
    };
    // For red 7 from (0,0) to (4,1), the two pixels of each inner column share level 7 as 5+2, 3+4
    // and 1+6, and the end points get the full 7. Green values are the red levels times 8, for
    // example 7*8 = 56. Blue levels are multiplied by 64 and taken modulo 256, so 7*64 = 448
    // becomes 192 and 4*64 = 256 becomes 0. A single point of (1,2,3) is 1 + 16 + 192 = 209.
    const std::vector<Case> cases = {
        {"single point", 5, 5, 5, 5, 1, 2, 3, {{5, 5, 209}}},
        {"red x-major", 0, 0, 4, 1, 7, 0, 0,
         {{0, 0, 7}, {1, 0, 5}, {1, 1, 2}, {2, 0, 3}, {2, 1, 4}, {3, 0, 1}, {3, 1, 6}, {4, 1, 7}}},
        {"red, accumulator turns over", 0, 0, 3, 2, 7, 0, 0,
         {{0, 0, 7}, {1, 0, 2}, {1, 1, 5}, {2, 1, 5}, {2, 2, 2}, {3, 2, 7}}},
        {"green leftwards", 3, 0, 0, 1, 0, 7, 0,
         {{3, 0, 56}, {2, 0, 40}, {2, 1, 16}, {1, 0, 16}, {1, 1, 40}, {0, 1, 56}}},
        {"red y-major", 0, 0, 1, 3, 7, 0, 0, {{0, 0, 7}, {0, 1, 5}, {1, 1, 2}, {0, 2, 2}, {1, 2, 5}, {1, 3, 7}}},
        {"blue field wraps", 0, 0, 4, 1, 0, 0, 7,
         {{0, 0, 192}, {1, 0, 64}, {1, 1, 128}, {2, 0, 192}, {2, 1, 0}, {3, 0, 64}, {3, 1, 128}, {4, 1, 192}}},
    };
    for (const Case& c : cases) {
        // Drawing each case from either end must produce the same bytes.
        for (int reversed = 0; reversed < 2; reversed++) {
            useFrame(40, 30, kBackground);
            if (reversed)
                drawWuLineColor(target(), c.x1, c.y1, c.x0, c.y0, c.r, c.g, c.b);
            else
                drawWuLineColor(target(), c.x0, c.y0, c.x1, c.y1, c.r, c.g, c.b);
            // Tags any failure in expectExactly with the direction being drawn.
            SCOPED_TRACE(reversed ? "reversed" : "forwards");
            expectExactly(c.want, c.name);
        }
    }
}

TEST_F(Lines, WuColorSpecialLinesAreUnweightedFullColour) {
    // colour (3, 5, 1) = 3 + 40 + 64
    struct Case {
        const char* name;
        int16_t x0, y0, x1, y1;
        int stepx, stepy;
    };
    const Case cases[] = {
        {"horizontal right", 2, 3, 9, 3, 1, 0},  {"horizontal left", 9, 3, 2, 3, -1, 0},
        {"vertical down", 4, 2, 4, 8, 0, 1},     {"vertical up", 4, 8, 4, 2, 0, -1},
        {"diagonal down-right", 1, 1, 6, 6, 1, 1}, {"diagonal down-left", 10, 2, 4, 8, -1, 1},
        {"diagonal up-right", 4, 8, 10, 2, 1, -1},
    };
    for (const Case& c : cases) {
        useFrame(40, 30, kBackground);
        drawWuLineColor(target(), c.x0, c.y0, c.x1, c.y1, 3, 5, 1);
        const int n = std::max(abs(c.x1 - c.x0), abs(c.y1 - c.y0));
        std::vector<Px> want;
        // Special lines take one pixel per step along (stepx, stepy) and write n+1 pixels of
        // unweighted colour. For example, (10,2) to (4,8) has n = 6 and ends at (4,8).
        for (int i = 0; i <= n; i++) want.push_back({c.x0 + i * c.stepx, c.y0 + i * c.stepy, 107});
        expectExactly(want, c.name);
    }
}

TEST_F(Lines, WuLinesStayInTheirRectangleAndDoNotDependOnDirection) {
    // Every line from the centre of a 31x31 frame to every point within 15 pixels.
    useFrame(31, 31, 0);
    std::vector<uint8_t> forwards;
    for (int16_t ex = 0; ex < 31; ex++) {
        for (int16_t ey = 0; ey < 31; ey++) {
            const int dx = abs(ex - 15), dy = abs(ey - 15);
            useFrame(31, 31, 0);
            drawWuLineColor(target(), 15, 15, ex, ey, 7, 7, 3);
            // Snapshot of the forward drawing, compared byte for byte with the same line drawn
            // from the other end.
            forwards.assign(target(), target() + 31 * 31);
            size_t written = 0;
            for (int y = 0; y < 31; y++)
                for (int x = 0; x < 31; x++) {
                    if (px(x, y) == 0) continue;
                    written++;
                    ASSERT_LE(x, std::max<int>(15, ex));
                    ASSERT_GE(x, std::min<int>(15, ex));
                    ASSERT_LE(y, std::max<int>(15, ey));
                    ASSERT_GE(y, std::min<int>(15, ey));
                }
            // Special lines write every pixel once; a general line two per step (a pixel dimmed
            // to level 0 of every channel stays 0, so count at most).
            const bool special = dx == 0 || dy == 0 || dx == dy;
            if (special)
                ASSERT_EQ(written, (size_t)std::max(dx, dy) + 1) << ex << "," << ey;
            else
                ASSERT_LE(written, (size_t)2 * std::max(dx, dy)) << ex << "," << ey;
            EXPECT_EQ(px(15, 15), 255);
            EXPECT_EQ(px(ex, ey), 255);

            useFrame(31, 31, 0);
            drawWuLineColor(target(), ex, ey, 15, 15, 7, 7, 3);
            ASSERT_TRUE(std::equal(forwards.begin(), forwards.end(), target())) << ex << "," << ey;
        }
    }
}

TEST_F(Lines, WuColorChannelsAboveSevenDimAsSeven) {
    // The weighted pixels of a (15, 15, 15) line are those of (7, 7, 7); the end points carry
    // the sum 15 + 8 * 15 + 64 * 15 modulo 256 = 71.
    drawWuLineColor(target(), 0, 0, 9, 4, 7, 7, 7);
    std::vector<uint8_t> seven(target(), target() + 40 * 30);
    useFrame(40, 30, kBackground);
    drawWuLineColor(target(), 0, 0, 9, 4, 15, 15, 15);
    EXPECT_EQ(px(0, 0), 71);
    EXPECT_EQ(px(9, 4), 71);
    // Writes the expected 71 into the two end points of the (7,7,7) snapshot; after that, the rest
    // of the (15,15,15) frame must match it exactly.
    seven[0] = 71;
    seven[9 + 4 * 40] = 71;
    EXPECT_TRUE(std::equal(seven.begin(), seven.end(), target()));
}

TEST_F(Lines, WuIntensityLineWritesLevels) {
    // The intensity-only variant reproduces the red levels of the x-major colour case, here drawn
    // from (4,1) back to (0,0).
    drawWuLine(target(), 4, 1, 0, 0);
    expectExactly({{0, 0, 7}, {1, 0, 5}, {1, 1, 2}, {2, 0, 3}, {2, 1, 4}, {3, 0, 1}, {3, 1, 6}, {4, 1, 7}},
                  "intensity");
    useFrame(40, 30, kBackground);
    drawWuLine(target(), 2, 2, 2, 2);
    expectExactly({{2, 2, 7}}, "point");
}

TEST_F(Lines, BresenhamPointLists) {
    drawLine(target(), 0, 0, 5, 2, 9);
    expectExactly({{0, 0, 9}, {1, 0, 9}, {2, 1, 9}, {3, 1, 9}, {4, 2, 9}, {5, 2, 9}}, "0,0 to 5,2");
    useFrame(40, 30, kBackground);
    drawLine(target(), 2, 5, 0, 0, 9);
    expectExactly({{2, 5, 9}, {2, 4, 9}, {1, 3, 9}, {1, 2, 9}, {0, 1, 9}, {0, 0, 9}}, "2,5 to 0,0");
    useFrame(40, 30, kBackground);
    drawLine(target(), 39, 29, 39, 29, 1);
    expectExactly({{39, 29, 1}}, "single point in the last pixel");
}

TEST_F(Lines, GuptaSproullHorizontalAndDiagonal) {
    // A horizontal line has level 7 on its own row. The rows above and below are written with 0,
    // which shows up only because the background is 0xEE.
    drawLineAA(target(), 10, 10, 14, 10);
    std::vector<Px> want;
    for (int x = 10; x <= 14; x++) {
        want.push_back({x, 10, 7});
        want.push_back({x, 9, 0});
        want.push_back({x, 11, 0});
    }
    expectExactly(want, "horizontal");

    useFrame(40, 30, kBackground);
    // The diagonal drawn from (13,13) down to (10,10) lights each row's centre with 7 and its left
    // and right neighbours with 1.
    drawLineAA(target(), 13, 13, 10, 10);
    want.clear();
    for (int i = 10; i <= 13; i++) {
        want.push_back({i, i, 7});
        want.push_back({i - 1, i, 1});
        want.push_back({i + 1, i, 1});
    }
    expectExactly(want, "diagonal, drawn upwards");
}

TEST_F(Lines, GuptaSproullDegenerateLineIsOneDarkPosition) {
    drawLineAA(target(), 20, 20, 20, 20);
    // A zero-length line still writes three horizontally adjacent pixels, all at level 0.
    expectExactly({{19, 20, 0}, {20, 20, 0}, {21, 20, 0}}, "point");
}

TEST_F(Lines, GuptaSproullGeneralLineHasBrightCentreAndDarkerSides) {
    // A shallow line: three pixels per column, the centre row carries the most light.
    drawLineAA(target(), 2, 5, 30, 12);
    for (int x = 2; x <= 30; x++) {
        int brightest = -1, count = 0;
        for (int y = 0; y < 30; y++) {
            if (px(x, y) == kBackground) continue;
            count++;
            if (brightest < 0 || px(x, y) > px(x, brightest)) brightest = y;
        }
        // Three pixels per column for every column from 2 to 30. The brightest of them is between
        // levels 3 and 7.
        EXPECT_EQ(count, 3) << "column " << x;
        EXPECT_GE(px(x, brightest), 3) << "column " << x;
        EXPECT_LE(px(x, brightest), 7);
    }
}

TEST(DrawPixelD, IntensityOverDistance) {
    const struct {
        float distance;
        uint8_t level;
    } cases[] = {{0.0f, 7}, {0.1f, 6}, {0.2f, 5}, {0.25f, 4}, {0.3f, 4}, {0.4f, 3},
                 {0.5f, 3}, {0.75f, 1}, {1.0f, 0}, {1.2f, 0}, {1.5f, 0}, {NAN, 0}, {INFINITY, 0}};
    // Each case starts from 0xEE so that a written 0 is visible. Both NaN and infinity give level
    // 0, and 0.25 and 0.3 both give level 4.
    for (const auto& c : cases) {
        uint8_t byte = 0xEE;
        DrawPixelD(&byte, c.distance);
        EXPECT_EQ(byte, c.level) << "distance " << c.distance;
    }
}

TEST(SmallHelpers, SgnAndIabs) {
    EXPECT_EQ(sgn(-5), -1);
    EXPECT_EQ(sgn(0), 0);
    EXPECT_EQ(sgn(7), 1);
    EXPECT_EQ(iabs(-300), 300);
    EXPECT_EQ(iabs(0), 0);
    // iabs is checked at the limits ±32767.
    EXPECT_EQ(iabs(32767), 32767);
    EXPECT_EQ(iabs(-32767), 32767);
}
