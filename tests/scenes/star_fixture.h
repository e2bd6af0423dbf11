// The star scene on the board model, from its power-up state, with the BlazingStar font filled
// as the demo core fills it.
#pragma once
#include <gtest/gtest.h>
#include <string.h>

#include "../video/video_fixture.h"
#include "fonts/font_strips.h"
#include "main.h"
#include "matrix_expect.h"
#include "mgl/mgl_matrix.h"
#include "scenes/lineCubeScene.h"
#include "scenes/zorbelStarScene.h"

// The scene's globals, the shared 3D state and the renderer's state as at power-up.
inline void resetStarScene() {
    sceneZorbelStarInited = 0;
    zorbelSceneClock = 0;
    scrollerInstance1 = scrollerInstance2 = t_scrollerInstance{};
    showZorbel = false;
    _zorbelStarRotationZ = _zorbelStarRotationX = 0.0f;
    _ViewRotationX = _ViewRotationY = 0.0f;
    _isRotatingX = _isRotatingView = _isJump = false;
    _jumpX = _jumpY = _jumpZ = _jumpView = 0.0f;
    _CounterScene = _CounterWZRot = _CounterJumpTime = _CounterJumpNum = 0;
    memset(_modelLineArray, 0, sizeof _modelLineArray);
    _lCeyePosition = _lCcenterPosition = _lCupVector = vec3_t{};
    _lCviewMatrix = mat4x4_t{};
    _modelview_matrix = _projection_matrix = _viewport_matrix = _global_transform_matrix = mat4x4_t{};
    _viewport_window = viewport_window_t{};
}

// The motif's points at scale 1 and its lines, as the scene's tables state them.
struct MotifPoint {
    float x, y;
};

enum : int { A, B, C, D, E, F, G, H, I, J, K, M, N, P1, P2, P3, P4, P5, P6, P7, P8, P9,
             E1, E2, E3, E4, E5, E6, E7, E8 };

inline const MotifPoint kMotif[30] = {
    {0, 0.9f},      {0.05f, 0.9f}, {0.15f, 0.85f},  {0.25f, 0.75f},  {0.25f, 0.63f},  {0.18f, 0.6f},
    {-0.18f, 0.6f}, {-0.25f, 0.63f}, {-0.25f, 0.75f}, {-0.15f, 0.85f}, {-0.05f, 0.9f}, {-0.1f, 0.13f},
    {0.1f, 0.13f},  {-0.08f, 0.82f}, {0, 0.8f},       {0.08f, 0.82f},  {-0.1f, 0.7f},   {0, 0.7f},
    {0.1f, 0.7f},   {-0.1f, 0.6f},   {0, 0.6f},       {0.1f, 0.6f},    {0.1f, 0.4f},    {0.2f, 0.4f},
    {0.3f, 0.346f}, {0.35f, 0.24f},  {-0.1f, 0.4f},   {-0.2f, 0.4f},   {-0.3f, 0.346f}, {-0.35f, 0.24f},
};

struct MotifLine {
    int from, to;
};

inline const MotifLine kMotifLines[36] = {
    {P2, A}, {A, B}, {B, C}, {C, D}, {D, E}, {E, F}, {F, G}, {G, H}, {H, I}, {I, J}, {J, K}, {K, A},
    {P7, M}, {P9, N}, {E1, E2}, {E2, E3}, {E3, E4}, {K, P1}, {P1, P4}, {P4, P7}, {P2, P5}, {P5, P8},
    {B, P3}, {P3, P6}, {P6, P9}, {J, P1}, {P1, P2}, {P2, P3}, {P3, C}, {I, P4}, {P4, P5}, {P5, P6},
    {P6, D}, {E5, E6}, {E6, E7}, {E7, E8},
};

inline bool isDetailLine(int i) { return i >= 17 && i <= 32; }

inline bool sameColour(gl_color a, gl_color b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

// Lines 0 to 35 hold the motif at scale s, the body in `body` and the details in `detail`.
inline ::testing::AssertionResult motifIs(float s, gl_color body, gl_color detail) {
    for (int i = 0; i < 36; ++i) {
        const gl_line_t& l = _modelLineArray[i];
        const MotifPoint a = kMotif[kMotifLines[i].from], b = kMotif[kMotifLines[i].to];
        const vec4_t pa{a.x * s, a.y * s, 0.0f, 1.0f}, pb{b.x * s, b.y * s, 0.0f, 1.0f};
        if (l.pointA.x != pa.x || l.pointA.y != pa.y || l.pointA.z != 0.0f || l.pointA.w != 1.0f ||
            l.pointB.x != pb.x || l.pointB.y != pb.y || l.pointB.z != 0.0f || l.pointB.w != 1.0f)
            return ::testing::AssertionFailure() << "line " << i << " has other end points (scale " << s << ")";
        const gl_color want = isDetailLine(i) ? detail : body;
        if (!sameColour(l.color, want))
            return ::testing::AssertionFailure() << "line " << i << " colour (" << int(l.color.r) << ", "
                                                 << int(l.color.g) << ", " << int(l.color.b) << "), want ("
                                                 << int(want.r) << ", " << int(want.g) << ", " << int(want.b)
                                                 << ")";
    }
    return ::testing::AssertionSuccess();
}

class StarScene : public VideoFixture {
protected:
    void SetUp() override {
        resetStarScene();
        VideoFixture::SetUp();
        fontInit(&fontInstanceBlazingStar, font_blazingStar, 505, 17);
    }
    void TearDown() override { resetStarScene(); }

    // Draws star frames of `step` ms until the frame counter reaches `frame`.
    void runToFrame(uint16_t frame, uint16_t step = 17) {
        while (!sceneZorbelStarInited || _CounterScene < frame) sceneZorbelStarDraw(step);
    }
};
