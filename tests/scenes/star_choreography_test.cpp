// The star scene's frame-counted choreography: orbit, tumbles, spin, jumps with their tints,
// flashes and the end of the sequence.
#include <algorithm>
#include <vector>

#include "star_fixture.h"

namespace {

// While `showZorbel` is set, the motif's detail lines are expected in this colour.
constexpr gl_color kBlack{0, 0, 0};

// A tint brought into 0..7: a channel above 7 scales all three by 7 / the largest.
gl_color reduced(int r, int g, int b) {
    // Each channel is first wrapped to a byte. For (260, 254, 254), red becomes 4 and then 4 * 7 /
    // 254 = 0, giving (0, 7, 7).
    r &= 255, g &= 255, b &= 255;
    const int top = std::max(r, std::max(g, b));
    if (top <= 7) return gl_color{uint8_t(r), uint8_t(g), uint8_t(b)};
    // Worked case (59, 53, 53): top = 59, so 7, 53 * 7 / 59 = 6 and 6, giving (7, 6, 6).
    return gl_color{uint8_t(r * 7 / top), uint8_t(g * 7 / top), uint8_t(b * 7 / top)};
}

using StarChoreography = StarScene;

// Up to frame 809 the view is still, with the eye at (0, 0, 1.3). At 810 one step is taken, and
// the eye moves to (sin of the x rotation, cos of the y rotation, 1.3).
TEST_F(StarChoreography, TheOrbitStartsAtFrame810) {
    runToFrame(809);
    EXPECT_FALSE(_isRotatingView);
    EXPECT_EQ(_ViewRotationX, 0.0f);
    EXPECT_EQ(_ViewRotationY, 0.0f);
    EXPECT_EQ(_lCeyePosition.x, 0.0f);
    EXPECT_EQ(_lCeyePosition.y, 0.0f);
    EXPECT_EQ(_lCeyePosition.z, 1.3f);
    runToFrame(810);
    EXPECT_TRUE(_isRotatingView);
    EXPECT_EQ(_ViewRotationY, (float)(0.0 + 0.031));
    EXPECT_EQ(_ViewRotationX, (float)(0.0 + 0.063));
    EXPECT_EQ(_lCeyePosition.x, arm_sin_f32((float)0.063));
    EXPECT_EQ(_lCeyePosition.y, arm_cos_f32((float)0.031));
    EXPECT_EQ(_lCeyePosition.z, 1.3f);

    // It stays on, each step in double precision.
    float x = _ViewRotationX, y = _ViewRotationY;
    for (uint16_t f = 811; f <= 1200; ++f) {
        sceneZorbelStarDraw(17);
        // Each step is added in double and rounded back to float. The checks use exact equality,
        // so a plain float sum would drift away from them.
        x = (float)((double)x + 0.063);
        y = (float)((double)y + 0.031);
        ASSERT_TRUE(_isRotatingView);
        ASSERT_EQ(_ViewRotationX, x) << f;
        ASSERT_EQ(_ViewRotationY, y) << f;
    }
}

// The loop runs to frame 3400, and through the set-up call before `sceneZorbelStarInited` becomes
// true. It records every frame that tumbles: 1800..2003 (204 frames) and 3000..3202 (203 frames).
TEST_F(StarChoreography, TheTumblesRun204And203Frames) {
    std::vector<uint16_t> tumbling;
    float previous = 0.0f;
    while (_CounterScene < 3400 || !sceneZorbelStarInited) {
        sceneZorbelStarDraw(17);
        if (_isRotatingX) tumbling.push_back(_CounterScene);
        if (_CounterScene == 2003) previous = _zorbelStarRotationX;
        if (_CounterScene == 2004) {
            // At 2004 the angle has already restarted and taken one step of 0.031. Before that, at
            // 2003, it held 204 * 0.031 = 6.324.
            EXPECT_EQ(_zorbelStarRotationX, (float)(0.0 + 0.031)) << "not 0 after the stop";
        }
    }
    ASSERT_EQ(tumbling.size(), 204u + 203u);
    EXPECT_EQ(tumbling.front(), 1800);
    EXPECT_EQ(tumbling[203], 2003);
    EXPECT_EQ(tumbling[204], 3000);
    EXPECT_EQ(tumbling.back(), 3202);
    EXPECT_NEAR(previous, 6.324, 0.002);
}

TEST_F(StarChoreography, TheSpinWrapsEvery2000Frames) {
    float sum = 0.0f;
    // The expected value is 1999 float additions of 0.063f, about 125.94. At 2000 the spin
    // restarts with a single step, and again at 4000.
    for (int f = 1; f <= 1999; ++f) sum += 0.063f;
    runToFrame(1999);
    EXPECT_EQ(_zorbelStarRotationZ, sum);
    EXPECT_NEAR(_zorbelStarRotationZ, 125.94, 0.01);
    runToFrame(2000);
    EXPECT_EQ(_zorbelStarRotationZ, 0.063f);
    runToFrame(3999);
    EXPECT_EQ(_zorbelStarRotationZ, sum + 0.063f) << "2000 steps, from frame 2000 on";
    runToFrame(4000);
    EXPECT_EQ(_zorbelStarRotationZ, 0.063f);
}

TEST_F(StarChoreography, TheFirstJumpTintsAndTheJumpOffRestores) {
    // At frame 2100 the jump is on with its counter at 1, but nothing has moved yet and the
    // set-up's model is unchanged.
    runToFrame(2100);
    EXPECT_TRUE(_isJump);
    EXPECT_EQ(_CounterJumpTime, 1);
    EXPECT_EQ(_jumpZ, 0.0f);
    EXPECT_TRUE(motifIs(1.0f, {0, 0, 5}, {0, 0, 5})) << "still the set-up's model";

    // 2101 & 255 = 53. The on-tint adds 6 to red: (59, 53, 53) reduces to (7, 6, 6).
    runToFrame(2101);  // c = 53: (59, 53, 53) before the reduction
    EXPECT_EQ(_jumpX, 0.01f);
    EXPECT_EQ(_jumpY, 0.01f);
    EXPECT_EQ(_jumpZ, 0.8f);
    EXPECT_EQ(_jumpView, 1.5f);
    const gl_color on{7, 6, 6};
    EXPECT_TRUE(motifIs(1.1f, on, on));

    runToFrame(2129);
    EXPECT_EQ(_jumpZ, 0.8f) << "29 frames of jump";
    // 2130 & 255 = 82. The off-tint adds 7 to green: (82, 89, 82) reduces to 82 * 7 / 89 = 6, so
    // (6, 7, 6). The jump thus lasts 2101..2129.
    runToFrame(2130);  // c = 82: (82, 89, 82)
    EXPECT_EQ(_jumpX, 0.0f);
    EXPECT_EQ(_jumpY, 0.0f);
    EXPECT_EQ(_jumpZ, 0.0f);
    EXPECT_EQ(_jumpView, 0.0f);
    const gl_color off{6, 7, 6};
    EXPECT_TRUE(motifIs(1.0f, off, off));
}

TEST_F(StarChoreography, EightJumpCyclesThenTheSequenceEnds) {
    // The cycles repeat every 201 frames, and each entry is that frame's low byte. For k = 1, 2302
    // & 255 = 254.
    const int cOn[8] = {53, 254, 199, 144, 89, 34, 235, 180};
    const int cOff[8] = {82, 27, 228, 173, 118, 63, 8, 209};
    for (int k = 0; k < 8; ++k) {
        SCOPED_TRACE(k);
        const uint16_t on = uint16_t(2101 + 201 * k), off = uint16_t(2130 + 201 * k);
        runToFrame(uint16_t(on - 1));
        EXPECT_EQ(_jumpZ, 0.0f);
        EXPECT_TRUE(_isJump);
        runToFrame(on);
        EXPECT_EQ(on & 255, cOn[k]);
        EXPECT_EQ(_jumpZ, 0.8f);
        const gl_color tintOn = reduced(6 + cOn[k], cOn[k], cOn[k]);
        // The detail lines go black only while a flash has `showZorbel` set. At 3106 the flash
        // that started at 3080 is still in force.
        EXPECT_TRUE(motifIs(1.1f, tintOn, showZorbel ? kBlack : tintOn));
        if (on == 3106) {
            EXPECT_TRUE(showZorbel) << "the flash of 3080 left the details black";
        }
        runToFrame(off);
        EXPECT_EQ(off & 255, cOff[k]);
        EXPECT_EQ(_jumpZ, 0.0f);
        EXPECT_FALSE(showZorbel);
        const gl_color tintOff = reduced(cOff[k], 7 + cOff[k], cOff[k]);
        EXPECT_TRUE(motifIs(1.0f, tintOff, tintOff));
    }
    // The eighth jump's counter stays at 7 through 3706. At 3707 the sequence ends: counters
    // cleared and the model fixed at scale 1.25 in (0, 0, 7) from then on.
    runToFrame(3706);
    EXPECT_TRUE(_isJump);
    EXPECT_EQ(_CounterJumpNum, 7);
    runToFrame(3707);
    EXPECT_FALSE(_isJump);
    EXPECT_EQ(_CounterJumpNum, 0);
    EXPECT_EQ(_CounterJumpTime, 0);
    EXPECT_FALSE(showZorbel);
    EXPECT_TRUE(motifIs(1.25f, {0, 0, 7}, {0, 0, 7}));
    runToFrame(4500);
    EXPECT_FALSE(_isJump);
    EXPECT_TRUE(motifIs(1.25f, {0, 0, 7}, {0, 0, 7})) << "the model does not change again";
}

TEST_F(StarChoreography, TheSixFlashes) {
    struct Flash {
        uint16_t first;
        bool blackDetails;
        gl_color colour;
    } flashes[] = {{3030, false, {7, 5, 0}}, {3080, true, {3, 0, 5}}, {3110, false, {7, 4, 3}},
                   {3130, true, {2, 7, 0}},  {3150, false, {0, 0, 7}}, {3180, true, {0, 2, 7}}};
    // Each flash holds for five frames. The ones with black details are exactly those that set
    // `showZorbel`.
    for (const Flash& f : flashes) {
        SCOPED_TRACE(f.first);
        for (uint16_t frame = f.first; frame < f.first + 5; ++frame) {
            runToFrame(frame);
            EXPECT_EQ(showZorbel, f.blackDetails);
            // The flash of 3130 meets the jump-off of 3135 only after its five frames.
            EXPECT_TRUE(motifIs(1.25f, f.colour, f.blackDetails ? kBlack : f.colour)) << frame;
        }
    }
}

// With a time gone of 0 the frame counter, spin and `_CounterWZRot` still advance; only
// `zorbelSceneClock` stands still.
TEST_F(StarChoreography, ATimeGoneOfZeroStillCountsAFrame) {
    runToFrame(100);
    const uint32_t clock = zorbelSceneClock;
    const float spin = _zorbelStarRotationZ;
    sceneZorbelStarDraw(0);
    EXPECT_EQ(_CounterScene, 101);
    EXPECT_EQ(zorbelSceneClock, clock);
    EXPECT_EQ(_zorbelStarRotationZ, spin + 0.063f);
    EXPECT_EQ(_CounterWZRot, 101);

    // With no time passing at all the choreography still runs by frames.
    resetStarScene();
    // 2101 frames with no time reach the first jump's tint with the clock at 0, so the whole
    // choreography is driven by frames.
    for (int f = 0; f < 2101; ++f) sceneZorbelStarDraw(0);
    EXPECT_EQ(zorbelSceneClock, 0u);
    EXPECT_TRUE(_isRotatingView);
    EXPECT_EQ(_jumpZ, 0.8f);
    EXPECT_TRUE(motifIs(1.1f, {7, 6, 6}, {7, 6, 6}));
}

TEST_F(StarChoreography, TheCounterRestartsAbove50000) {
    runToFrame(900);
    EXPECT_TRUE(_isRotatingView);
    // Past the limit, the next draw restarts the counter at 0 and clears the view and tumble
    // flags, so the orbit starts again at 810.
    _CounterScene = 50000;
    sceneZorbelStarDraw(17);
    EXPECT_EQ(_CounterScene, 0);
    EXPECT_FALSE(_isRotatingView);
    EXPECT_FALSE(_isRotatingX);
    runToFrame(810);
    EXPECT_TRUE(_isRotatingView) << "the whole range table runs again";
}

// The expected tint is the colour plus the counter's low byte in each channel, then reduced. With
// 0x0100 the low byte is 0 and the colour is unchanged. With {8, (0, 7, 0)} the sum (8, 15, 8)
// reduces to (56 / 15, 7, 56 / 15) = (3, 7, 3).
TEST_F(StarChoreography, TheTintIsTheFrameCountersLowByte) {
    runToFrame(1);
    struct Case {
        uint16_t counter;
        gl_color colour;
        gl_color want;
    } cases[] = {{2, {1, 2, 3}, {3, 4, 5}},        {0x0100, {1, 2, 3}, {1, 2, 3}},
                 {4, {3, 2, 1}, {7, 6, 5}},        {5, {3, 2, 1}, {7, 6, 5}},
                 {53, {6, 0, 0}, {7, 6, 6}},       {82, {0, 7, 0}, {6, 7, 6}},
                 {254, {6, 0, 0}, {0, 7, 7}},      {8, {0, 7, 0}, {3, 7, 3}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.counter);
        _CounterScene = c.counter;
        initZorbelCol(1.0f, c.colour);
        const int t = c.counter & 255;
        const gl_color want = reduced(c.colour.r + t, c.colour.g + t, c.colour.b + t);
        EXPECT_TRUE(sameColour(want, c.want)) << "the stated reduction";
        EXPECT_TRUE(motifIs(1.0f, c.want, c.want));
    }
}

}  // namespace
