// The line-cube scene on the board model, from its power-up state, with the seven cubes'
// table and their lines written out on their own.
#pragma once
#include <gtest/gtest.h>
#include <string.h>

#include <string>

#include "../video/video_fixture.h"
#include "matrix_expect.h"
#include "mgl/mgl_matrix.h"
#include "scenes/lineCubeScene.h"

// The scene's globals and the renderer's state as at power-up (zero-initialised memory).
inline void resetLineCubeScene() {
    cube1 = cube2 = cube3 = cube4 = cube5 = cube6 = cube7 = sc_cube{};
    black = blue = red = gl_color{};
    sceneLineCubeInited = 0;
    sceneLineCubeClock = 0;
    _lClineCubeRotation = 0.0f;
    _rotationOffset = 0.0f;
    isRotate = false;
    timeOffset = 0;
    memset(_modelLineArray, 0, sizeof _modelLineArray);
    _lCeyePosition = _lCcenterPosition = _lCupVector = vec3_t{};
    _lCviewMatrix = mat4x4_t{};
    _modelview_matrix = _projection_matrix = _viewport_matrix = _global_transform_matrix = mat4x4_t{};
    _viewport_window = viewport_window_t{};
}

// A cube as the scene's table gives it: first line, centre, scale and own colour.
struct CubeRow {
    const char* name;
    int first;
    float x, y, z, s;
    gl_color own;
    uint32_t shownAfter;  // ms: all-zero lines up to this clock
};

inline const CubeRow kCubeRows[7] = {
    {"cube1", 72, 0.0f, 0.0f, 0.0f, 20.0f, {0, 0, 7}, 0},
    {"cube2", 12, 0.0f, 0.0f, 0.5f, 4.0f, {0, 7, 0}, 3500},
    {"cube3", 24, 0.0f, 1.2f, -0.5f, 6.0f, {7, 0, 0}, 8000},
    {"cube4", 36, 1.3f, -0.4f, 0.0f, 8.0f, {2, 4, 6}, 10000},
    {"cube5", 48, 1.0f, 0.5f, 0.5f, 3.0f, {1, 3, 7}, 11000},
    {"cube6", 60, -1.0f, 0.5f, -0.5f, 10.0f, {3, 7, 0}, 11700},
    {"cube7", 0, -1.0f, -1.0f, 0.0f, 12.0f, {0, 3, 2}, 12200},
};

// Corner signs of the twelve lines, in order: the face at the low z, the face at the high z,
// the four edges between them.
inline const int kCubeLineSigns[12][2][3] = {
    {{-1, -1, -1}, {1, -1, -1}}, {{-1, -1, -1}, {-1, 1, -1}}, {{1, -1, -1}, {1, 1, -1}},
    {{-1, 1, -1}, {1, 1, -1}},   {{-1, -1, 1}, {1, -1, 1}},   {{-1, -1, 1}, {-1, 1, 1}},
    {{1, -1, 1}, {1, 1, 1}},     {{-1, 1, 1}, {1, 1, 1}},     {{-1, -1, -1}, {-1, -1, 1}},
    {{1, -1, -1}, {1, -1, 1}},   {{-1, 1, -1}, {-1, 1, 1}},   {{1, 1, -1}, {1, 1, 1}},
};

inline vec4_t cubeCorner(const CubeRow& c, const int (&sign)[3]) {
    const float h = 0.1f * c.s;
    auto at = [h](float centre, int s) { return s < 0 ? centre - h : centre + h; };
    return vec4_t{at(c.x, sign[0]), at(c.y, sign[1]), at(c.z, sign[2]), 1.0f};
}

inline bool sameColor(gl_color a, gl_color b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

inline bool isZeroLine(const gl_line_t& l) {
    static const gl_line_t zero{};
    return memcmp(&l, &zero, sizeof l) == 0;
}

inline bool sameVec4(vec4_t a, vec4_t b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; }

// The twelve lines of the cube stand in the store with its geometry and the given colour.
inline ::testing::AssertionResult cubeDrawnIn(const CubeRow& c, gl_color color) {
    for (int k = 0; k < 12; ++k) {
        const gl_line_t& l = _modelLineArray[c.first + k];
        if (!sameVec4(l.pointA, cubeCorner(c, kCubeLineSigns[k][0])) ||
            !sameVec4(l.pointB, cubeCorner(c, kCubeLineSigns[k][1])))
            return ::testing::AssertionFailure() << c.name << " line +" << k << " has other end points";
        if (!sameColor(l.color, color))
            return ::testing::AssertionFailure() << c.name << " line +" << k << " colour (" << int(l.color.r)
                                                 << ", " << int(l.color.g) << ", " << int(l.color.b) << ")";
    }
    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult cubeNotShown(const CubeRow& c) {
    for (int k = 0; k < 12; ++k)
        if (!isZeroLine(_modelLineArray[c.first + k]))
            return ::testing::AssertionFailure() << c.name << " line +" << k << " is written";
    return ::testing::AssertionSuccess();
}

class CubeScene : public VideoFixture {
protected:
    void SetUp() override {
        resetLineCubeScene();
        VideoFixture::SetUp();
    }
    void TearDown() override { resetLineCubeScene(); }

    // Draws frames of `step` ms until the clock reaches `clock` (the last step may be shorter).
    void runTo(uint32_t clock, uint16_t step = 17) {
        while (sceneLineCubeClock < clock) {
            uint32_t left = clock - sceneLineCubeClock;
            sceneLineCubeDraw(uint16_t(left < step ? left : step));
        }
    }
};
