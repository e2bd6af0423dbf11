// The line-cube scene's pictures: the first frame's outline, the projection bounds over the
// whole choreography, and the monitor's view of the blinking and the seven turning cubes.
#include <math.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "cube_fixture.h"
#include "effects/simple.h"
#include "guarded_buffer.h"

namespace {

using Monitor = sim::Monitor;

// Screen position of a model point by the renderer's documented mapping, in double
// precision: X = 140 - K x/z, Y = 100 - K y/z of its model-view image, K = 140 a11 / |a43|.
struct Projected {
    double x, y, z;
};

Projected project(vec4_t p) {
    // The model-view matrix is read column by column, with row r and column c at m[4c + r], so
    // v[r] is row r of the matrix applied to the homogeneous point p.
    const float* mv = _modelview_matrix.m;
    double v[3];
    for (int r = 0; r < 3; ++r)
        v[r] = double(mv[r]) * p.x + double(mv[4 + r]) * p.y + double(mv[8 + r]) * p.z + double(mv[12 + r]) * p.w;
    // m[0] and m[11] are the a11 and a43 entries in that column order; for example, with a11 = 1
    // and a43 = -1, k is 140, and a point whose x/z is 0.25 lands at column 140 - 35 = 105.
    const double k = 140.0 * _projection_matrix.m[0] / fabs(_projection_matrix.m[11]);
    return Projected{140.0 - k * v[0] / v[2], 100.0 - k * v[1] / v[2], v[2]};
}


// 56000 bytes is the whole 280 x 200 render buffer, one byte per pixel.
size_t countValue(const uint8_t* buffer, uint8_t v) { return size_t(std::count(buffer, buffer + 56000, v)); }

// Red takes the low three bits, green the next three and blue the top two, with the sum cut to 8
// bits: the blue {0, 0, 7} gives 448, which wraps to 192 = 0xC0.
uint8_t fullByte(gl_color c) { return uint8_t(c.r + 8 * c.g + 64 * c.b); }

using CubePictures = CubeScene;

TEST_F(CubePictures, TheFirstFrameIsTheOuterCubeInBlue) {
    // One 17 ms frame from power-up draws only cube1, whose shownAfter is 0; its twelve lines are
    // store entries 72 to 83.
    sceneLineCubeDraw(17);
    const uint8_t* picture = videoInstance.vramTarget;
    int minX = 999, maxX = -1, minY = 999, maxY = -1;
    for (int i = 72; i < 84; ++i) {
        for (vec4_t p : {_modelLineArray[i].pointA, _modelLineArray[i].pointB}) {
            const Projected s = project(p);
            // The conversion to int truncates the double screen position, so the bounds below are
            // the truncated extremes of the 24 end points.
            const int x = int(s.x), y = int(s.y);
            minX = std::min(minX, x), maxX = std::max(maxX, x);
            minY = std::min(minY, y), maxY = std::max(maxY, y);
            EXPECT_EQ(picture[x + 280 * y], 0xC0) << "end point " << x << "," << y << " in full blue";
        }
    }
    EXPECT_EQ(minX, 103);
    EXPECT_EQ(maxX, 186);
    EXPECT_EQ(minY, 74);
    EXPECT_EQ(maxY, 152);
    size_t lit = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 280; ++x) {
            const uint8_t v = picture[x + 280 * y];
            if (v == 0) continue;
            ++lit;
            // Every lit pixel must lie inside the box spanned by the projected end points.
            EXPECT_TRUE(x >= 103 && x <= 186 && y >= 74 && y <= 152) << x << "," << y;
            // Masking with 0x3F keeps only the red and green bits, which must be zero.
            EXPECT_EQ(v & 0x3F, 0) << "only blue";
        }
    EXPECT_GT(lit, 400u);
    showRenderBuffer("cube_first_frame");
}

TEST_F(CubePictures, TheOuterCubeBlinksOffAndOn) {
    struct Case {
        uint32_t clock;
        bool lit;
        const char* name;
    } cases[] = {{2490, true, "cube_blink_1_on"},  {2520, false, "cube_blink_2_off"},
                 {2600, true, "cube_blink_3_on"},  {2680, false, "cube_blink_4_off"},
                 {2755, true, "cube_blink_5_on"},  {2780, false, "cube_blink_6_off"},
                 {2810, true, "cube_blink_7_on"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clock);
        // The cases are in rising clock order because runTo only moves the scene clock forward;
        // each case continues from the last.
        runTo(c.clock);
        const size_t blue = countValue(videoInstance.vramTarget, 0xC0);
        if (c.lit)
            EXPECT_GT(blue, 100u);
        else
            EXPECT_EQ(countValue(videoInstance.vramTarget, 0), 56000u) << "all black";
        showRenderBuffer(c.name);
    }
}

TEST_F(CubePictures, AllSevenCubesTurnInTheirColours) {
    // 13000 ms is past the largest shownAfter, 12200, so every cube is drawn.
    runTo(13000);
    for (const CubeRow& c : kCubeRows)
        EXPECT_GT(countValue(videoInstance.vramTarget, fullByte(c.own)), 0u) << c.name;
    showRenderBuffer("cube_all_seven_turning");
    runTo(15000);
    showRenderBuffer("cube_all_seven_turning_later");
}

TEST_F(CubePictures, EveryEndPointStaysInsideOverTheWholeChoreography) {
    // The run is repeated with 16 ms and 17 ms frames, so the scene clock passes through different
    // values.
    for (uint16_t step : {17, 16}) {
        SCOPED_TRACE(step);
        resetLineCubeScene();
        videoInit();
        sceneLineCubeDraw(step);
        // The frame is placed in a guarded buffer only after the first draw, so any write outside
        // the 56000 bytes shows up in guardsIntact.
        GuardedBuffer frame(56000);
        videoInstance.vramTarget = frame.data();
        size_t points = 0;
        while (sceneLineCubeClock < 16300) {
            sceneLineCubeDraw(step);
            for (const gl_line_t& l : _modelLineArray) {
                // Cubes not yet shown are all-zero lines and are skipped.
                if (isZeroLine(l)) continue;
                for (vec4_t p : {l.pointA, l.pointB}) {
                    const Projected s = project(p);
                    ++points;
                    ASSERT_GE(s.x, 59.3) << "clock " << sceneLineCubeClock;
                    ASSERT_LE(s.x, 220.7) << "clock " << sceneLineCubeClock;
                    ASSERT_GE(s.y, 19.3) << "clock " << sceneLineCubeClock;
                    ASSERT_LE(s.y, 180.7) << "clock " << sceneLineCubeClock;
                    // A depth of at least 0.446 keeps every end point in front of the eye, away
                    // from the division by zero.
                    ASSERT_GE(s.z, 0.446) << "clock " << sceneLineCubeClock;
                }
            }
        }
        EXPECT_GT(points, 50000u);
        EXPECT_TRUE(frame.guardsIntact());
        EXPECT_EQ(frame[0], 0) << "the empty lines' single pixel (0, 0) in black";
        // The fixture's own buffer is restored before the guarded frame goes out of scope.
        videoInstance.vramTarget = vram;
    }
}

}  // namespace
