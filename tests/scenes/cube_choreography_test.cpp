// The line-cube scene's choreography: what each cube shows at each clock value, the rotation
// and its angle jumps, the set-up, and the clock across frames.
#include <math.h>

#include <vector>

#include "cube_fixture.h"
#include "effects/simple.h"

namespace {

// What a cube is drawn in: nothing, its own colour, or one of the fixed colours.
enum class Shows { Nothing, Own, Black, Blue, Red };

// The scene's black, blue and red are compared against these values in the set-up check.
constexpr gl_color kBlack{0, 0, 0}, kBlue{0, 0, 7}, kRed{7, 0, 0};

// Half-open on the left: for (2500, 2550], 2500 is out while 2501 and 2550 are in.
bool in(uint32_t clock, uint32_t lo, uint32_t hi) { return clock > lo && clock <= hi; }

// What a cube shows at a clock value, from the intervals of the choreography.
Shows expectedShows(int cube, uint32_t clock) {
    if (cube == 0) {
        if (in(clock, 2500, 2550) || in(clock, 2650, 2700) || in(clock, 2760, 2800)) return Shows::Black;
        return Shows::Own;
    }
    if (cube == 1) {
        if (clock <= 3500) return Shows::Nothing;
        if (in(clock, 3530, 3560) || in(clock, 3590, 3620)) return Shows::Black;
        if (in(clock, 3560, 3590)) return Shows::Blue;
        return Shows::Own;
    }
    return clock > kCubeRows[cube].shownAfter ? Shows::Own : Shows::Nothing;
}

// Five 50 ms windows, one every 100 ms from 6500, add half a radian to the angle.
float expectedOffset(uint32_t clock) {
    for (uint32_t lo : {6500u, 6600u, 6700u, 6800u, 6900u})
        if (in(clock, lo, lo + 50)) return 0.5f;
    return 0.0f;
}

::testing::AssertionResult cubeShows(int cube, Shows shows) {
    const CubeRow& c = kCubeRows[cube];
    switch (shows) {
        case Shows::Nothing: return cubeNotShown(c);
        case Shows::Own: return cubeDrawnIn(c, c.own);
        case Shows::Black: return cubeDrawnIn(c, kBlack);
        case Shows::Blue: return cubeDrawnIn(c, kBlue);
        case Shows::Red: return cubeDrawnIn(c, kRed);
    }
    return ::testing::AssertionFailure();
}

::testing::AssertionResult unusedLinesZero() {
    for (int i = 84; i < 96; ++i)
        if (!isZeroLine(_modelLineArray[i])) return ::testing::AssertionFailure() << "line " << i << " written";
    return ::testing::AssertionSuccess();
}

// view * Rx(a) * Ry(a), in double precision from the view matrix's entries.
std::vector<double> modelviewOf(const mat4x4_t& view, double a) {
    const double c = cos(a), s = sin(a);
    // Rx(a) * Ry(a), row by row.
    const double m[4][4] = {{c, 0, s, 0}, {s * s, c, -s * c, 0}, {-c * s, s, c * c, 0}, {0, 0, 0, 1}};
    std::vector<double> out(16);
    for (int r = 0; r < 4; ++r)
        for (int col = 0; col < 4; ++col) {
            double sum = 0;
            for (int k = 0; k < 4; ++k) sum += double(view.m[4 * k + r]) * m[k][col];
            out[4 * col + r] = sum;
        }
    return out;
}

// Exact equality: when there is no rotation, the modelview must be the view untouched.
bool modelviewIsView() {
    for (int i = 0; i < 16; ++i)
        if (_modelview_matrix.m[i] != _lCviewMatrix.m[i]) return false;
    return true;
}

using CubeChoreography = CubeScene;

// Each case resets and draws a single frame whose timeGone equals the clock, so set-up and that
// clock value happen in one call. 2760 still shows Own because (2760, 2800] excludes it.
TEST_F(CubeChoreography, TheEdgeClocksAsTabled) {
    struct Case {
        uint32_t clock;
        Shows cube1, cube2;
    } cases[] = {
        {2500, Shows::Own, Shows::Nothing},   {2501, Shows::Black, Shows::Nothing},
        {2550, Shows::Black, Shows::Nothing}, {2551, Shows::Own, Shows::Nothing},
        {2755, Shows::Own, Shows::Nothing},   {2760, Shows::Own, Shows::Nothing},
        {2770, Shows::Black, Shows::Nothing}, {2801, Shows::Own, Shows::Nothing},
        {3500, Shows::Own, Shows::Nothing},   {3501, Shows::Own, Shows::Own},
        {3531, Shows::Own, Shows::Black},     {3561, Shows::Own, Shows::Blue},
        {3650, Shows::Own, Shows::Own},       {3700, Shows::Own, Shows::Own},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clock);
        resetLineCubeScene();
        sceneLineCubeDraw(uint16_t(c.clock));  // one frame: the set-up, then this clock
        EXPECT_EQ(sceneLineCubeClock, c.clock);
        EXPECT_TRUE(cubeShows(0, c.cube1));
        EXPECT_TRUE(cubeShows(1, c.cube2));
    }
}

// One millisecond per frame with no reset, so the clock must equal the frame count. ASSERT stops
// at the first clock that breaks the expectations.
TEST_F(CubeChoreography, EveryMillisecondShowsItsIntervalsAndNothingElse) {
    for (uint32_t clock = 1; clock <= 16300; ++clock) {
        sceneLineCubeDraw(1);
        ASSERT_EQ(sceneLineCubeClock, clock);
        for (int cube = 0; cube < 7; ++cube)
            ASSERT_TRUE(cubeShows(cube, expectedShows(cube, clock))) << "clock " << clock;
        ASSERT_TRUE(unusedLinesZero()) << "clock " << clock;
        ASSERT_EQ(_rotationOffset, expectedOffset(clock)) << "clock " << clock;
        ASSERT_EQ(isRotate, clock > 4000) << "clock " << clock;
    }
}

TEST_F(CubeChoreography, AllSevenCubesInTheirOwnColoursAt12201) {
    runTo(12201);
    for (const CubeRow& c : kCubeRows) EXPECT_TRUE(cubeDrawnIn(c, c.own));
    EXPECT_TRUE(unusedLinesZero());
    // 40 more 17 ms frames, to 12880: no cube changes colour again.
    runTo(12200 + 17 * 40);
    for (const CubeRow& c : kCubeRows) EXPECT_TRUE(cubeDrawnIn(c, c.own)) << "and from then on";
}

TEST_F(CubeChoreography, TheSetUpAndTheFirstFrame) {
    // This is set to 3 beforehand so the set-up is seen clearing it to 0.
    videoInstance.switchToBwAtLineSize = 3;
    sceneLineCubeDraw(17);
    EXPECT_EQ(videoInstance.mode, V280x200x8VD);
    EXPECT_EQ(videoInstance.switchToColorAtLineSize, 1);
    EXPECT_EQ(videoInstance.switchToColorAtLine[0], 0);
    EXPECT_EQ(videoInstance.switchToBwAtLineSize, 0);
    EXPECT_EQ(videoInstance.switchToBwAtLine[0], 0);
    EXPECT_EQ(sceneLineCubeInited, 1);
    EXPECT_EQ(sceneLineCubeClock, 17u);
    EXPECT_TRUE(sameColor(black, kBlack) && sameColor(blue, kBlue) && sameColor(red, kRed));
    EXPECT_EQ(_lCeyePosition.x, 2.0f);
    EXPECT_EQ(_lCeyePosition.y, 2.0f);
    EXPECT_EQ(_lCeyePosition.z, 2.7f);
    EXPECT_EQ(_lCupVector.y, -1.0f);
    const mat4x4_t view = mat4x4lookat(vec3(2, 2, 2.7f), vec3(0, 0, 0), vec3(0, -1, 0));
    EXPECT_EQ(stored(_lCviewMatrix.m), stored(view.m));
    EXPECT_EQ(_viewport_window.x_max, 280);
    EXPECT_EQ(_viewport_window.y_max, 200);
    // 1 / (1.4 × tan 22.5°) = 1 / (1.4 × 0.41421) = 1.72444.
    EXPECT_NEAR(_projection_matrix.m[0], 1.724438f, 1e-5f) << "45 degrees, aspect 1.4";
    // -2 × 20 × 2.5 / (20 - 2.5) = -100 / 17.5 = -5.714286.
    EXPECT_NEAR(_projection_matrix.m[11], -5.714286f, 1e-5f) << "near 2.5, far 20";

    // Only the outer cube, blue and standing still.
    EXPECT_TRUE(cubeDrawnIn(kCubeRows[0], kBlue));
    for (int i = 0; i < 72; ++i) EXPECT_TRUE(isZeroLine(_modelLineArray[i])) << i;
    EXPECT_TRUE(unusedLinesZero());
    EXPECT_FALSE(isRotate);
    EXPECT_EQ(_lClineCubeRotation, 0.0f);
    EXPECT_TRUE(modelviewIsView());
}

// 17 ms frames reach 17 × 235 = 3995 without rotating. The next frame reaches 4012, and its whole
// 17 ms counts, not just the 12 ms past 4000: 17 × 0.0031 = 0.0527 rad.
TEST_F(CubeChoreography, TheRotationStartsInTheFirstFrameAbove4000) {
    uint32_t before = 0;
    while (sceneLineCubeClock + 17 <= 4000) {
        sceneLineCubeDraw(17);
        ASSERT_EQ(_lClineCubeRotation, 0.0f);
        ASSERT_TRUE(modelviewIsView()) << "clock " << sceneLineCubeClock;
        before = sceneLineCubeClock;
    }
    EXPECT_EQ(before, 3995u);
    sceneLineCubeDraw(17);  // 4012
    EXPECT_TRUE(isRotate);
    const float a = (float)(0.0 + 17.0 * 0.0031);
    EXPECT_EQ(_lClineCubeRotation, a) << "the whole timeGone of that frame";
    const std::vector<double> mv = modelviewOf(_lCviewMatrix, a);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(_modelview_matrix.m[i], mv[i], 1e-5) << i;

    // From then on: 3.1 rad per second, each step in double precision.
    float expected = a;
    // Each frame adds step × 0.0031 in double and rounds once to float, so the expected value is
    // built the same way.
    for (uint16_t step : {16, 17, 17, 16, 250}) {
        sceneLineCubeDraw(step);
        expected = (float)((double)expected + (double)step * 0.0031);
        EXPECT_EQ(_lClineCubeRotation, expected);
    }
}

// Inside a window the modelview must equal, bit for bit, view × Rx(a) × Ry(a) built from the
// library's float functions with a = angle + offset. It must also lie within 1e-5 of the double
// reference. 6575 and 6951 fall just outside their windows.
TEST_F(CubeChoreography, TheAngleJumpsByHalfARadianInsideTheOffsetWindows) {
    struct Case {
        uint32_t clock;
        float offset;
    } cases[] = {{6500, 0.0f}, {6525, 0.5f}, {6550, 0.5f}, {6575, 0.0f}, {6925, 0.5f}, {6951, 0.0f}, {9000, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clock);
        resetLineCubeScene();
        runTo(c.clock - 1000);
        runTo(c.clock);
        EXPECT_EQ(_rotationOffset, c.offset);
        const float a = _lClineCubeRotation + c.offset;
        const mat4x4_t mv = mat4x4mul(mat4x4mul(_lCviewMatrix, mat4x4rotatex(a)), mat4x4rotatey(a));
        EXPECT_EQ(stored(_modelview_matrix.m), stored(mv.m));
        const std::vector<double> ref = modelviewOf(_lCviewMatrix, (double)_lClineCubeRotation + c.offset);
        for (int i = 0; i < 16; ++i) EXPECT_NEAR(_modelview_matrix.m[i], ref[i], 1e-5) << i;
    }
}

// The screen is filled with 0x55 before the zero-length frame, so any pixel left undrawn would
// differ. 56000 bytes is 280 × 200.
TEST_F(CubeChoreography, ATimeGoneOfZeroRendersTheSamePicture) {
    for (uint32_t clock : {2520u, 3540u, 5000u, 6520u, 12300u}) {
        SCOPED_TRACE(clock);
        resetLineCubeScene();
        runTo(clock);
        const std::vector<uint8_t> picture(videoInstance.vramTarget, videoInstance.vramTarget + 56000);
        const float angle = _lClineCubeRotation;
        blankScreenColor(videoInstance.vramTarget, 0x55);
        sceneLineCubeDraw(0);
        EXPECT_EQ(sceneLineCubeClock, clock);
        EXPECT_EQ(_lClineCubeRotation, angle);
        EXPECT_EQ(std::vector<uint8_t>(videoInstance.vramTarget, videoInstance.vramTarget + 56000), picture);
    }
}

TEST_F(CubeChoreography, TheClockStandsStillBetweenSlotsAndAcrossARestart) {
    // The first slot: 700 ms of show time, frames of 16 and 17 ms.
    uint32_t show = 0, sum = 0;
    // Frames of 17, 17 and 16 add 50 per three frames, so 14 rounds end at exactly 700 and the
    // clock equals that sum.
    for (int frame = 0; show < 700; ++frame) {
        const uint16_t step = frame % 3 == 2 ? 16 : 17;
        sceneLineCubeDraw(step);
        show += step;
        sum += step;
    }
    EXPECT_EQ(sceneLineCubeClock, sum);
    // An interlude draws something else; the scene is not called.
    blankScreenColor(videoInstance.vramTarget, 0x3f);
    const uint32_t atEnd = sceneLineCubeClock;
    sceneLineCubeDraw(17);
    EXPECT_EQ(sceneLineCubeClock, atEnd + 17) << "the next slot goes on from the last clock value";

    // sceneLineCubeUninit clears sceneLineCubeInited, so the next draw runs the set-up again. The
    // clock, the angle and isRotate carry over: 5000 + 17 = 5017, and the angle grows by 17 ×
    // 0.0031.
    runTo(5000);
    const float angle = _lClineCubeRotation;
    sceneLineCubeUninit();
    EXPECT_EQ(sceneLineCubeInited, 0);
    EXPECT_TRUE(isRotate) << "uninit clears the flag and nothing else";
    sceneLineCubeDraw(17);
    EXPECT_EQ(sceneLineCubeInited, 1);
    EXPECT_EQ(sceneLineCubeClock, 5017u);
    EXPECT_TRUE(isRotate) << "the choreography sets it again";
    EXPECT_EQ(_lClineCubeRotation, (float)((double)angle + 17.0 * 0.0031));
    EXPECT_TRUE(cubeDrawnIn(kCubeRows[1], kCubeRows[1].own));
}

// The first frame (17) is below 4000 and does not rotate. The 13000 ms frame crosses every
// choreography entry at once, and all of its time turns the cubes: 13000 × 0.0031.
TEST_F(CubeChoreography, AStallAppliesEveryPassedEntryAtOnce) {
    sceneLineCubeDraw(17);
    sceneLineCubeDraw(13000);
    EXPECT_EQ(sceneLineCubeClock, 13017u);
    for (const CubeRow& c : kCubeRows) EXPECT_TRUE(cubeDrawnIn(c, c.own));
    EXPECT_EQ(_lClineCubeRotation, (float)(13000.0 * 0.0031)) << "the whole stall";
}

}  // namespace
