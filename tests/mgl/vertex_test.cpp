/*
 * Tests the vertex helpers of mgl_render: the colour and line records, the vertex constructors,
 * transform with perspective divide with and without the viewport step, the plain divide by a
 * vertex's own w, and the clip test. Tests that transform points first call setUpShowViewport,
 * which leaves the model-view and projection at the identity and sets a 280×200 viewport. That way
 * screen results follow only from the divide and the viewport.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>

#include "mgl/mgl_matrix.h"
#include "mgl/mgl_render.h"

namespace {

void setUpShowViewport() {
    mglMatrixInit();
    mglSetViewport(0, 0, 280, 200);
}

TEST(Vertex, RecordsAndConstructors) {
    gl_color c = mglColor(1, 2, 3);
    EXPECT_EQ(1, c.r);
    EXPECT_EQ(2, c.g);
    EXPECT_EQ(3, c.b);
    static_assert(offsetof(gl_line_t, pointA) == 0, "pointA first");
    static_assert(offsetof(gl_line_t, pointB) == sizeof(vec4_t), "pointB second");
    static_assert(offsetof(gl_line_t, color) == 2 * sizeof(vec4_t), "colour last");

    gl_vertex_t v = mglVertex4fv(vec4(1, 2, 3, 4), 0x12345u);
    EXPECT_EQ(4.0f, v.point.w);
    // Only the low 16 bits of the colour are kept: 0x12345 becomes 0x2345 and 0xFFFF0001 becomes
    // 1.
    EXPECT_EQ(0x2345, v.color);
    gl_vertex_t u = mglVertex3f(5, 6, 7, 0xFFFF0001u);
    EXPECT_EQ(5.0f, u.point.x);
    EXPECT_EQ(6.0f, u.point.y);
    EXPECT_EQ(7.0f, u.point.z);
    EXPECT_EQ(1.0f, u.point.w);
    EXPECT_EQ(1, u.color);
}

TEST(Vertex, ProjectionKeepsTheComputedW) {
    setUpShowViewport();
    // -40 * (1 / -40) is exactly 1; -41 * (1 / -41) is the float just below 1.
    gl_vertex_t a = _transformAndPerspectiveDivide(mglVertex4fv(vec4(0, 0, 0, -40), 7));
    EXPECT_EQ(140.0f, a.point.x);
    EXPECT_EQ(100.0f, a.point.y);
    EXPECT_EQ(7, a.color);
    // x = 140·0 + 140·w', so a w' just below 1 puts x just below 140: the viewport translation is
    // scaled by the computed w rather than by 1.
    gl_vertex_t b = _transformAndPerspectiveDivide(mglVertex4fv(vec4(0, 0, 0, -41), 7));
    EXPECT_LT(b.point.x, 140.0f);
    EXPECT_GT(b.point.x, 139.99f);
    EXPECT_LT(b.point.y, 100.0f);
    EXPECT_GT(b.point.y, 99.99f);
}

TEST(Vertex, ZeroWGivesNotANumber) {
    setUpShowViewport();
    const float ws[] = {0.0f, -0.0f};
    for (float w : ws) {
        // 1/w is infinite, so w·(1/w) is 0·∞ = NaN, and the viewport's w-scaled translation
        // spreads it to x and y.
        gl_vertex_t s = _transformAndPerspectiveDivide(mglVertex4fv(vec4(3, -5, 1, w), 0));
        EXPECT_TRUE(std::isnan(s.point.x));
        EXPECT_TRUE(std::isnan(s.point.y));
    }
}

TEST(Vertex, DivideWithoutViewport) {
    setUpShowViewport();
    const mat4x4_t scale = mat4x4(2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1);
    mglSetModelview(&scale);
    gl_vertex3_t d = _transformAndPerspectiveDivide3(mglVertex4fv(vec4(1, -2, 3, 4), 99));
    // The scale gives (2, -4, 6, 4), and dividing by 4 gives 0.5, -1 and 1.5; no viewport mapping
    // follows.
    EXPECT_EQ(0.5f, d.point.x);
    EXPECT_EQ(-1.0f, d.point.y);
    EXPECT_EQ(1.5f, d.point.z);
    EXPECT_EQ(99, d.color);
}

TEST(Vertex, PerspectiveDivideByOwnW) {
    gl_vertex_t d = _perspectiveDiv(mglVertex4fv(vec4(2, 4, -6, 2), 0xABCD));
    EXPECT_EQ(1.0f, d.point.x);
    EXPECT_EQ(2.0f, d.point.y);
    EXPECT_EQ(-3.0f, d.point.z);
    EXPECT_EQ(1.0f, d.point.w);
    EXPECT_EQ(0xABCD, d.color);
    // Exactly 1 even where w * (1 / w) is not.
    EXPECT_EQ(1.0f, _perspectiveDiv(mglVertex4fv(vec4(1, 1, 1, -41), 0)).point.w);
}

TEST(Vertex, ClipTestsAgainstTheViewportWindow) {
    setUpShowViewport();
    const struct {
        vec3_t p;
        bool outside;
    } cases[] = {
        {{280, 200, 1}, false},   {{0, 0, 0}, false},        {{140, 100, 0.5f}, false},
        {{280.01f, 0, 0}, true},  {{-0.01f, 0, 0}, true},    {{0, 200.01f, 0}, true},
        {{0, -0.01f, 0}, true},   {{0, 0, 1.01f}, true},     {{0, 0, -0.01f}, true},
        {{NAN, NAN, NAN}, false}, {{NAN, 300, 0.5f}, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.outside, _clipPoint3(c.p)) << c.p.x << ", " << c.p.y << ", " << c.p.z;
        // w is not looked at.
        EXPECT_EQ(c.outside, _clipPoint(vec4(c.p.x, c.p.y, c.p.z, -7)));
        EXPECT_EQ(c.outside, _clipPoint(vec4(c.p.x, c.p.y, c.p.z, NAN)));
    }
}

TEST(Vertex, ClipWindowFollowsTheViewport) {
    mglMatrixInit();
    mglSetViewport(10, 20, 100, 50);
    // The window is 10..110 by 20..70, so 9.5 is outside and 110, 70 is inside.
    EXPECT_TRUE(_clipPoint(vec4(9.5f, 30, 0, 1)));
    EXPECT_FALSE(_clipPoint(vec4(110, 70, 0, 1)));
    EXPECT_TRUE(_clipPoint(vec4(50, 70.5f, 0, 1)));
}

}  // namespace
