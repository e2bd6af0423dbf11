// Midpoint circle.
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "effects/circle.h"
#include "frame_fixture.h"

using Circle = FrameTest;

// Each case clears a 320x240 frame, draws one outline and checks four things: its pixel count,
// that every lit pixel is 255, that each lit pixel lies in the square of side 2r+1 around the
// centre, and that the frame's guard bytes are unchanged.
TEST_F(Circle, PixelCountsAndBoundingSquare) {
    struct Case {
        uint16_t cx, cy, radius;
        size_t pixels;
    };
    const Case cases[] = {{20, 20, 0, 1}, {20, 20, 1, 4}, {20, 20, 2, 12}, {20, 20, 5, 28}, {160, 119, 100, 568}};
    for (const Case& c : cases) {
        useFrame(320, 240, 0);
        drawCircle(target(), c.cx, c.cy, c.radius);
        EXPECT_EQ(frame().countNot(0), c.pixels) << "radius " << c.radius;
        for (int y = 0; y < 240; y++)
            for (int x = 0; x < 320; x++) {
                const uint8_t v = px(x, y);
                if (v == 0) continue;
                EXPECT_EQ(v, 255);
                EXPECT_LE(abs(x - c.cx), c.radius) << "radius " << c.radius;
                EXPECT_LE(abs(y - c.cy), c.radius) << "radius " << c.radius;
            }
        // The four extremes belong to the outline.
        EXPECT_EQ(px(c.cx + c.radius, c.cy), 255);
        EXPECT_EQ(px(c.cx - c.radius, c.cy), 255);
        EXPECT_EQ(px(c.cx, c.cy + c.radius), 255);
        EXPECT_EQ(px(c.cx, c.cy - c.radius), 255);
        EXPECT_TRUE(frame().guardsIntact());
    }
}

TEST_F(Circle, SmallOutlinesAreTheExpectedPixels) {
    drawCircle(target(), 10, 10, 1);
    // For radius 1 only the four axis neighbours are lit; the centre pixel itself stays 0.
    for (auto [x, y] : {std::pair{9, 10}, {11, 10}, {10, 9}, {10, 11}}) EXPECT_EQ(px(x, y), 255);
    EXPECT_EQ(px(10, 10), 0);

    // Radius 5: first octant (5,0), (5,1), (5,2), (4,3) relative to the centre, and its mirrors.
    useFrame(280, 200, 0);
    drawCircle(target(), 50, 50, 5);
    std::set<std::pair<int, int>> want;
    // Each first-octant offset is mirrored over both axes and swapped, giving up to eight points.
    // (5,0) gives only 4 distinct points and the other three offsets 8 each, so 4 + 24 = 28.
    for (auto [x, y] : {std::pair{5, 0}, {5, 1}, {5, 2}, {4, 3}})
        for (int sx : {-1, 1})
            for (int sy : {-1, 1}) {
                want.insert({50 + sx * x, 50 + sy * y});
                want.insert({50 + sx * y, 50 + sy * x});
            }
    ASSERT_EQ(want.size(), 28u);
    for (auto [x, y] : want) EXPECT_EQ(px(x, y), 255) << x << "," << y;
}

TEST_F(Circle, CircleTouchingTheFrameEdges) {
    // Radius equal to the centre's coordinates and reaching the last column and row.
    useFrame(201, 201, 0);
    // Radius 100 at (100,100) puts the extremes on columns and rows 0 and 200 of the 201x201
    // frame; the count matches the same radius in the larger frame.
    drawCircle(target(), 100, 100, 100);
    EXPECT_EQ(frame().countNot(0), 568u);
    EXPECT_EQ(px(0, 100), 255);
    EXPECT_EQ(px(200, 100), 255);
    EXPECT_EQ(px(100, 0), 255);
    EXPECT_EQ(px(100, 200), 255);
}

TEST_F(Circle, PlotFunctionsWriteAxisPointsOnce) {
    // With x = y = 0 all four points coincide. The next call with (3,0) adds only two pixels
    // because its ±y pair falls on one point, so 1 + 2 = 3.
    plot4points(target(), 30, 30, 0, 0);
    EXPECT_EQ(frame().countNot(0), 1u);
    plot4points(target(), 30, 30, 3, 0);
    EXPECT_EQ(frame().countNot(0), 3u);
    plot8points(target(), 60, 60, 2, 2);  // on the diagonal: four pixels
    EXPECT_EQ(frame().countNot(0), 7u);
    // Off the axes and off the diagonal all eight points are distinct: 7 + 8 = 15.
    plot8points(target(), 90, 90, 3, 1);
    EXPECT_EQ(frame().countNot(0), 15u);
}
