// The star scene: its set-up, the first frame, the five copies and the camera, the scroller
// windows and the two texts.
#include <math.h>
#include <string.h>

#include <string>
#include <vector>

#include "effects/simple.h"
#include "mgl/mgl_render.h"
#include "star_fixture.h"

namespace {

// kBlue5 is the body colour the set-up gives the motif, and kBlack is the colour of the details
// while showZorbel is set; sameColour compares only r, g and b.
constexpr gl_color kBlue5{0, 0, 5}, kBlack{0, 0, 0};

// The model-view of one copy as the scene states it: view * Rz(jumpZ + angle), with the
// tumble view * Rz * Rx * Ry.
mat4x4_t copyModelview(const mat4x4_t& view, float angle, float tumble, bool tumbling) {
    // Reads the globals _jumpZ, _jumpX and _jumpY when called, so a test must set them before it
    // builds an expected matrix, as the jump case does.
    mat4x4_t mv = mat4x4mul(view, mat4x4rotatez(_jumpZ + angle));
    if (tumbling) {
        mv = mat4x4mul(mv, mat4x4rotatex(_jumpX + tumble));
        mv = mat4x4mul(mv, mat4x4rotatey(_jumpY + tumble));
    }
    return mv;
}

using StarSceneTest = StarScene;

TEST_F(StarSceneTest, TheSetUpInOrder) {
    // State a previous run could have left.
    showZorbel = true;
    _isRotatingX = _isRotatingView = _isJump = true;
    _CounterScene = 77, _CounterWZRot = 5, _CounterJumpTime = 9, _CounterJumpNum = 3;
    _ViewRotationX = 0.4f, _ViewRotationY = 0.6f;
    _zorbelStarRotationX = 1.5f, _zorbelStarRotationZ = 2.5f;
    zorbelSceneClock = 1234;
    _jumpX = 0.01f, _jumpY = 0.01f, _jumpZ = 0.8f, _jumpView = 1.5f;
    memset(&_modelLineArray[40], 0x5A, sizeof(gl_line_t) * 10);
    const gl_line_t untouched = _modelLineArray[45];

    sceneZorbelStarInit();
    EXPECT_EQ(videoInstance.mode, V280x200x8VD);
    EXPECT_EQ(sceneZorbelStarInited, 1);
    // The model is written before showZorbel is cleared: details black.
    EXPECT_TRUE(motifIs(1.0f, kBlue5, kBlack));
    EXPECT_FALSE(showZorbel || _isRotatingX || _isRotatingView || _isJump);
    EXPECT_EQ(_CounterScene + _CounterWZRot + _CounterJumpTime + _CounterJumpNum, 0);
    EXPECT_EQ(_ViewRotationX, 0.0f);
    EXPECT_EQ(_zorbelStarRotationX, 0.0f);
    // Left as they were.
    EXPECT_EQ(_ViewRotationY, 0.6f);
    EXPECT_EQ(_zorbelStarRotationZ, 2.5f);
    EXPECT_EQ(zorbelSceneClock, 1234u);
    EXPECT_EQ(_jumpZ, 0.8f);
    EXPECT_EQ(_jumpView, 1.5f);
    EXPECT_EQ(memcmp(&_modelLineArray[45], &untouched, sizeof untouched), 0) << "lines past 35 are not the star's";

    EXPECT_EQ(_lCeyePosition.z, 1.3f);
    // The expected view comes from the same lookat call with the same eye, centre and up, so the
    // matrices can be compared exactly rather than within a tolerance.
    const mat4x4_t view = mat4x4lookat(vec3(0, 0, 1.3f), vec3(0, 0, 0), vec3(0, -1, 0));
    EXPECT_EQ(stored(_lCviewMatrix.m), stored(view.m));
    EXPECT_NEAR(_projection_matrix.m[11], -3.243243f, 1e-5f) << "near plane 1.5";
    EXPECT_NEAR(_projection_matrix.m[5], 2.414214f, 1e-5f);
    EXPECT_EQ(_viewport_window.x_max, 280);
    // Both scrollers start with a pause of 280, the screen width, with no pixel moved and a length
    // that matches their text.
    for (const t_scrollerInstance* s : {&scrollerInstance1, &scrollerInstance2}) {
        EXPECT_EQ(s->fontInstance, &fontInstanceBlazingStar);
        EXPECT_EQ(s->currentStartPause, 280);
        EXPECT_EQ(s->pixelPosition, 0u);
        EXPECT_EQ(s->textLen, strlen(s->text));
    }
}

TEST_F(StarSceneTest, TheFirstFrameIsFiveBlueCopiesAndNoScroller) {
    sceneZorbelStarDraw(17);
    EXPECT_EQ(_CounterScene, 1);
    // The base angle advances 0.063 per drawn frame; test 348 sees the same step on
    // _ViewRotationX.
    EXPECT_EQ(_zorbelStarRotationZ, 0.063f) << "one step on";
    EXPECT_TRUE(motifIs(1.0f, kBlue5, kBlue5));
    EXPECT_EQ(scrollerInstance1.currentStartPause, 280) << "not rendered";
    EXPECT_EQ(scrollerInstance2.currentStartPause, 280);
    // The last copy stands a full turn, in double precision, from the base angle.
    const mat4x4_t last = copyModelview(_lCviewMatrix, (float)((double)0.063f + 6.283185), 0, false);
    EXPECT_EQ(stored(_modelview_matrix.m), stored(last.m));

    // Only blue; the tip of each copy, where three lines meet, in full colour (5 * 64 mod 256).
    const uint8_t* picture = videoInstance.vramTarget;
    size_t lit = 0;
    // 56000 is 280 × 200, the whole 8-bit buffer; a zero in the low six bits means no red or
    // green.
    for (int i = 0; i < 56000; ++i) {
        lit += picture[i] != 0;
        EXPECT_EQ(picture[i] & 0x3F, 0) << i;
    }
    EXPECT_GT(lit, 1000u);
    // k scales camera space to pixels. A tip at (tx, ty) and depth 1.3 lands at k·t/1.3 from the
    // screen centre (140, 100).
    const double k = 140.0 * _projection_matrix.m[0] / fabs(_projection_matrix.m[11]);
    for (int copy = 1; copy <= 5; ++copy) {
        // Copy n stands at 0.063 + n·2π/5. Motif point A, at (0, 0.9), turned by that angle gives
        // the tip.
        const double a = 0.063 + 1.2566370614359172 * copy;
        // The camera at (0, 0, 1.3) looking at the origin with up (0, -1, 0) turns x and y.
        const double tx = -0.9 * sin(a), ty = 0.9 * cos(a);
        const int x = int(140.0 + k * tx / 1.3), y = int(100.0 + k * ty / 1.3);
        EXPECT_EQ(picture[x + 280 * y], 64) << "tip of copy " << copy << " at " << x << "," << y;
    }
}

TEST_F(StarSceneTest, TheScrollerWindowsByTheClock) {
    struct Case {
        uint32_t clock;
        bool first, second;
    } cases[] = {{9999, false, false},  {10000, true, false}, {24999, true, false},
                 {25000, false, false}, {39999, false, false}, {40000, false, true}, {60000, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clock);
        resetStarScene();
        sceneZorbelStarDraw(17);
        // The first draw sets the scene up at clock 17, and this draw brings the clock to c.clock.
        // For 60000 the step is 59983, which still fits in uint16_t.
        sceneZorbelStarDraw(uint16_t(c.clock - 17));
        EXPECT_EQ(zorbelSceneClock, c.clock);
        EXPECT_EQ(scrollerInstance1.currentStartPause, c.first ? 279 : 280);
        EXPECT_EQ(scrollerInstance2.currentStartPause, c.second ? 279 : 280);
    }
}

TEST_F(StarSceneTest, EachScrollerBeginsItsTextWhenItsWindowOpens) {
    sceneZorbelStarDraw(17);
    sceneZorbelStarDraw(9983);  // 10,000
    // The frame at 10000 and these 400 frames make 401 drawn frames. The first 280 count the pause
    // down to 0, and the other 121 move the text one pixel each.
    for (int f = 0; f < 400; ++f) sceneZorbelStarDraw(17);
    EXPECT_EQ(scrollerInstance1.currentStartPause, 0);
    EXPECT_EQ(scrollerInstance1.pixelPosition, 401u - 280u) << "280 frames of entry";
    // The clock now stands at 24999, the window's last tick, so this frame still moves the text.
    // The copy is taken after it.
    sceneZorbelStarDraw(uint16_t(24999 - zorbelSceneClock));
    const t_scrollerInstance stopped = scrollerInstance1;
    // These 50 frames take the clock from 25016 to 25849, all outside both windows.
    for (int f = 0; f < 50; ++f) sceneZorbelStarDraw(17);
    EXPECT_EQ(scrollerInstance1.pixelPosition, stopped.pixelPosition) << "not drawn, not moved";
    EXPECT_EQ(scrollerInstance2.currentStartPause, 280);
}

TEST_F(StarSceneTest, DetailLinesAreBlackWhileShowZorbelIsSet) {
    sceneZorbelStarDraw(17);
    showZorbel = true;
    // initZorbel rewrites all 36 lines at the given scale and body colour. The details take black
    // only because showZorbel is set first.
    initZorbel(1.25f, gl_color{3, 0, 5});
    EXPECT_TRUE(motifIs(1.25f, {3, 0, 5}, kBlack));
    // Drawn last in each copy, the black details cut the body lines they cross.
    std::vector<uint8_t> withBlack(56000), without(56000);
    blankScreen(videoInstance.vramTarget);
    mglRenderLines(videoInstance.vramTarget, _modelLineArray, 36);
    withBlack.assign(videoInstance.vramTarget, videoInstance.vramTarget + 56000);
    blankScreen(videoInstance.vramTarget);
    mglRenderLines(videoInstance.vramTarget, _modelLineArray, 17);
    mglRenderLines(videoInstance.vramTarget, _modelLineArray + 33, 3);
    without.assign(videoInstance.vramTarget, videoInstance.vramTarget + 56000);
    size_t cut = 0;
    for (int i = 0; i < 56000; ++i) {
        EXPECT_TRUE(withBlack[i] == without[i] || withBlack[i] == 0) << i;
        cut += withBlack[i] != without[i];
    }
    EXPECT_GT(cut, 0u) << "the details cross the outline";
    showZorbel = false;
    // With showZorbel cleared, the detail lines take the body colour.
    initZorbel(1.0f, gl_color{0, 7, 0});
    EXPECT_TRUE(motifIs(1.0f, {0, 7, 0}, {0, 7, 0}));
}

TEST_F(StarSceneTest, CopyOneUsesThePreviousViewWhileTheCameraOrbits) {
    sceneZorbelStarDraw(17);
    _isRotatingView = true;
    _ViewRotationX = 0.2f, _ViewRotationY = 0.1f;
    const mat4x4_t before = _lCviewMatrix;
    // sceneZorbelStarCalc builds the copy's model-view from the current view first and only then
    // moves the eye. So this copy still uses `before`, and the next call uses the moved view.
    sceneZorbelStarCalc(1.0f, 0.0f);
    EXPECT_EQ(stored(_modelview_matrix.m), stored(copyModelview(before, 1.0f, 0, false).m));
    // The eye orbits at sin(_ViewRotationX), cos(_ViewRotationY) and stays at z 1.3.
    const vec3_t eye = vec3(arm_sin_f32(0.2f), arm_cos_f32(0.1f), 1.3f);
    EXPECT_EQ(_lCeyePosition.x, eye.x);
    EXPECT_EQ(_lCeyePosition.y, eye.y);
    const mat4x4_t moved = mat4x4lookat(eye, vec3(0, 0, 0), vec3(0, -1, 0));
    EXPECT_EQ(stored(_lCviewMatrix.m), stored(moved.m));
    sceneZorbelStarCalc(2.0f, 0.0f);
    EXPECT_EQ(stored(_modelview_matrix.m), stored(copyModelview(moved, 2.0f, 0, false).m)) << "copy two";

    // A jump moves the camera by 1.5 rad: copy one of that frame still stands at the old place.
    _jumpView = 1.5f, _jumpZ = 0.8f;
    _isRotatingX = true, _jumpX = _jumpY = 0.01f;
    sceneZorbelStarCalc(3.0f, 0.5f);
    EXPECT_EQ(stored(_modelview_matrix.m), stored(copyModelview(moved, 3.0f, 0.5f, true).m));
    const vec3_t jumped = vec3(arm_sin_f32(0.2f + 1.5f), arm_cos_f32(0.1f + 1.5f), 1.3f);
    EXPECT_EQ(_lCeyePosition.x, jumped.x);
    EXPECT_EQ(_lCeyePosition.y, jumped.y);
    sceneZorbelStarCalc(4.0f, 0.5f);
    const mat4x4_t jumpedView = mat4x4lookat(jumped, vec3(0, 0, 0), vec3(0, -1, 0));
    EXPECT_EQ(stored(_modelview_matrix.m), stored(copyModelview(jumpedView, 4.0f, 0.5f, true).m));
}

TEST_F(StarSceneTest, AtTheFirstJumpTheLastCopyStandsAtTheNewCamera) {
    runToFrame(2100);
    const float x = _ViewRotationX;
    runToFrame(2101);
    // The orbit angle steps by 0.063 in double and is then cast to float, so the expected value
    // has to round the same way.
    EXPECT_EQ(_ViewRotationX, (float)((double)x + 0.063));
    const vec3_t eye = vec3(arm_sin_f32(_ViewRotationX + 1.5f), arm_cos_f32(_ViewRotationY + 1.5f), 1.3f);
    const mat4x4_t view = mat4x4lookat(eye, vec3(0, 0, 0), vec3(0, -1, 0));
    EXPECT_EQ(stored(_lCviewMatrix.m), stored(view.m));
    const float angle = (float)((double)_zorbelStarRotationZ + 6.283185);
    // The last copy of the jump frame already uses the new camera, with the base angle plus a full
    // turn.
    EXPECT_EQ(stored(_modelview_matrix.m), stored(copyModelview(view, angle, 0, false).m));
}

TEST_F(StarSceneTest, TheTwoTexts) {
    sceneZorbelStarInit();
    EXPECT_STREQ(scrollerInstance2.text,
                 "...OKAY, BACK TO THE SCROLLER. WE WISH ALL SCENERS A GREAT PARTY, YOU ROCK! AND DONT "
                 "FORGET TO VOTE FOR THE ZORBELKRONE!!!1!");
    EXPECT_EQ(scrollerInstance2.textLen, 124u);
    const std::string greetings = scrollerInstance1.text;
    // The greetings text is only bounded here: 126 to 146 characters, on one line.
    EXPECT_GE(greetings.size(), 126u);
    EXPECT_LE(greetings.size(), 146u);
    EXPECT_EQ(greetings.find('\n'), std::string::npos) << "one line";
    // Both texts are checked together. Every character other than a space must have a glyph of
    // nonzero width in the BlazingStar font.
    for (char c : std::string(greetings) + scrollerInstance2.text) {
        if (c == ' ') continue;
        EXPECT_FALSE(c >= 'a' && c <= 'z') << "upper case";
        EXPECT_GT(fontGetCharWidth(&fontInstanceBlazingStar, c), 0) << "a glyph for '" << c << "'";
    }
}

}  // namespace
