// The line and point renderers, seen through the pixels they leave in a frame buffer.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "frame_fixture.h"
#include "mgl/mgl_matrix.h"
#include "mgl/mgl_render.h"

namespace {

constexpr uint8_t kBackground = 0xEE;  // a byte no line of these tests writes

struct Px {
    int x, y;
    uint8_t v;
};

// A line that starts and ends at the same point: drawn as that single pixel.
gl_line_t dot(vec4_t p, gl_color c) { return gl_line_t{p, p, c}; }

// Viewport (0, 0, 2, 2) under an identity transform: screen = divided point + (w, w), so a
// point (x - 1, y - 1, 0, 1) lands at (x, y) exactly.
void useUnitViewport() {
    mglMatrixInit();
    mglSetViewport(0, 0, 2, 2);
}

vec4_t at(float x, float y) { return vec4(x - 1, y - 1, 0, 1); }

class Render : public FrameTest {
protected:
    void SetUp() override { useFrame(280, 200, kBackground); }

    void expectExactly(const std::vector<Px>& want) {
        for (const Px& p : want) EXPECT_EQ(p.v, px(p.x, p.y)) << "at " << p.x << "," << p.y;
        expectOthers(kBackground, [&](int x, int y) {
            for (const Px& p : want)
                if (p.x == x && p.y == y) return true;
            return false;
        });
    }
};

TEST_F(Render, NoLinesDrawNothing) {
    mglMatrixInit();
    mglSetViewport(0, 0, 280, 200);
    gl_line_t line = {vec4(0, 0, 0, 1), vec4(0.5f, 0.5f, 0, 1), mglColor(7, 7, 3)};
    mglRenderLines(target(), &line, 0);
    EXPECT_EQ(0u, frame().countNot(kBackground));
}

TEST_F(Render, AllZeroRecordDrawsBlackAtTheOrigin) {
    mglMatrixInit();
    mglSetViewport(0, 0, 280, 200);
    gl_line_t empty[3] = {};
    mglRenderLines(target(), empty, 3);
    expectExactly({{0, 0, 0}});
}

TEST_F(Render, EndPointWithZeroWLandsOnTheOrigin) {
    mglMatrixInit();
    mglSetViewport(0, 0, 280, 200);
    gl_line_t lines[] = {dot(vec4(3, -5, 1, 0), mglColor(1, 2, 3)),
                         dot(vec4(-0.5f, 0.25f, 7, -0.0f), mglColor(1, 2, 3))};
    for (const gl_line_t& line : lines) {
        gl_line_t l = line;
        mglRenderLines(target(), &l, 1);
        expectExactly({{0, 0, 1 + 8 * 2 + 64 * 3}});
    }
}

TEST_F(Render, DividedWIsNotRoundedToOne) {
    // c.x = c.y = 0: the pixel is (140 w', 100 w') with w' = c.w * (1 / c.w).
    const struct {
        float w;
        int x, y;
    } cases[] = {{-40, 140, 100}, {-41, 139, 99}};
    for (const auto& c : cases) {
        useFrame(280, 200, kBackground);
        mglMatrixInit();
        mglSetViewport(0, 0, 280, 200);
        gl_line_t line = dot(vec4(0, 0, 0, c.w), mglColor(7, 7, 3));
        mglRenderLines(target(), &line, 1);
        expectExactly({{c.x, c.y, 255}});
    }
}

TEST_F(Render, ScreenCoordinatesConvertLikeTheFpu) {
    useUnitViewport();
    const struct {
        float sx, sy;
        int x, y;
    } cases[] = {
        {10.99f, -0.5f, 10, 0},       // truncation toward zero
        {279.9f, 0.7f, 279, 0},       //
        {-0.7f, 199.99f, 0, 199},     //
        {65541, 65536 + 7, 5, 7},     // the low 16 bits of the 32-bit value
        {-65531, 131072 + 3, 5, 3},   // also below zero: 0xFFFF0005
        {-1e10f, 12, 0, 12},          // saturates at 0x80000000, whose low half is 0
    };
    for (const auto& c : cases) {
        useFrame(280, 200, kBackground);
        gl_line_t line = dot(at(c.sx, c.sy), mglColor(7, 0, 0));
        mglRenderLines(target(), &line, 1);
        expectExactly({{c.x, c.y, 7}});
    }
}

TEST_F(Render, LaterRecordsStandOverEarlierOnes) {
    useUnitViewport();
    const gl_color red = mglColor(7, 0, 0), blue = mglColor(0, 0, 3);
    // A horizontal line through row 50 and a vertical one through column 20, crossing at
    // (20, 50); both run along an axis, so every pixel has the full colour.
    const gl_line_t horizontal = {at(10, 50), at(30, 50), red};
    const gl_line_t vertical = {at(20, 40), at(20, 60), blue};
    const struct {
        gl_line_t first, second;
        uint8_t crossing;
    } orders[] = {{horizontal, vertical, 192}, {vertical, horizontal, 7}};
    for (const auto& order : orders) {
        useFrame(280, 200, kBackground);
        gl_line_t lines[] = {order.first, order.second};
        mglRenderLines(target(), lines, 2);
        std::vector<Px> want;
        for (int x = 10; x <= 30; ++x)
            if (x != 20) want.push_back({x, 50, 7});
        for (int y = 40; y <= 60; ++y)
            if (y != 50) want.push_back({20, y, 192});
        want.push_back({20, 50, order.crossing});
        expectExactly(want);
    }
}

TEST_F(Render, ChannelsReachThePixelAsRPlusEightGPlusSixtyFourB) {
    useUnitViewport();
    gl_line_t line = {at(5, 5), at(9, 5), mglColor(3, 5, 2)};
    mglRenderLines(target(), &line, 1);
    std::vector<Px> want;
    for (int x = 5; x <= 9; ++x) want.push_back({x, 5, 3 + 8 * 5 + 64 * 2});
    expectExactly(want);
}

TEST_F(Render, ShowCameraAndProjectionPlaceTheLine) {
    // The line-cube scene's set-up: a point p lands at 140 - K x/z, 100 - K y/z in camera
    // space, K = 42.249; with the camera at (0, 0, 5), camera space is p + (0, 0, 5).
    mglMatrixInit();
    mglSetViewport(0, 0, 280, 200);
    mglSetPerspectiveProjection(45, 1.4f, 2.5f, 20);
    const mat4x4_t view = mat4x4lookat(vec3(0, 0, 5), vec3(0, 0, 0), vec3(0, 1, 0));
    mglSetModelview(&view);
    // (0.5, 0.2, 0) -> 140 - 4.2249 = 135.78, 100 - 1.6900 = 98.31; (-1, 1, 1) -> 147.04, 92.96.
    gl_line_t lines[] = {dot(vec4(0.5f, 0.2f, 0, 1), mglColor(7, 7, 3)),
                         dot(vec4(-1, 1, 1, 1), mglColor(0, 7, 0))};
    mglRenderLines(target(), lines, 2);
    expectExactly({{135, 98, 255}, {147, 92, 56}});
}

TEST_F(Render, PointsAreDrawnWithTheFixedValue) {
    useUnitViewport();
    gl_vertex_t vertices[] = {mglVertex4fv(at(-3.2f, 50.5f), 0x1234),
                              mglVertex4fv(at(100.9f, 7.1f), 0),
                              mglVertex4fv(vec4(5, 5, 5, 0), 0),  // w = 0: NaN, to (0, 0)
                              mglVertex4fv(at(65536 + 20.5f, 131072 + 3), 0)};  // low 16 bits
    mglRenderPoints(target(), vertices, 4);
    expectExactly({{0, 50, 240}, {100, 7, 240}, {0, 0, 240}, {20, 3, 240}});
}

TEST_F(Render, NoPointsDrawNothing) {
    useUnitViewport();
    gl_vertex_t vertex = mglVertex3f(0, 0, 0, 1);
    mglRenderPoints(target(), &vertex, 0);
    EXPECT_EQ(0u, frame().countNot(kBackground));
}

}  // namespace
