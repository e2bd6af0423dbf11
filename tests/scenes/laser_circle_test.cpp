// Laser circles: the generator, the fill, the per-frame pulse and turn, drawing and capacity.
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <new>
#include <vector>

#include "arm_math.h"
#include "effects/laserCircle.h"
#include "frame_fixture.h"
#include "guarded_buffer.h"
#include "macros.h"

namespace {

// The generator state the fixture puts back before every test, so every draw sequence below can be
// reproduced.
constexpr uint32_t kPowerUpSeed = 314159265;

// The 13/17/5 xorshift, written out here as the reference.
uint32_t referenceStep(uint32_t v) {
    // Unsigned shifts, so bits shifted past either end are dropped.
    v ^= v << 13;
    v ^= v >> 17;
    v ^= v << 5;
    return v;
}

uint32_t referenceAfter(uint32_t v, int steps) {
    // With 0 steps, v is returned unchanged.
    for (int i = 0; i < steps; i++) v = referenceStep(v);
    return v;
}

// A circle inside a guarded buffer: a line written past the 50th shows up in the guards.
class GuardedCircle {
public:
    // The circle is built with placement new inside a buffer sized exactly to the struct, so a
    // write past its 50 lines lands in the guards.
    GuardedCircle() : buffer_(sizeof(laserCircleInstance_t), 0) { circle_ = new (buffer_.data()) laserCircleInstance_t(); }
    laserCircleInstance_t* operator->() { return circle_; }
    laserCircleInstance_t* get() { return circle_; }
    bool guardsIntact() const { return buffer_.guardsIntact(); }

private:
    GuardedBuffer buffer_;
    // Points into buffer_ and is never destroyed on its own.
    laserCircleInstance_t* circle_;
};

// A plain line for the pulse and turn cases.
void addLine(laserCircleInstance_t* c, uint8_t r1, uint8_t r2, float rot, float spd, int16_t div, float amp) {
    // The colour is fixed at 7, 7, 3; the pulse and turn tests do not depend on it.
    addLaserCircle(c, r1, r2, rot, 7, 7, 3, spd, div, amp);
}

}  // namespace

class LaserCircles : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        // Each test starts from the same seed, so the fill's draws are fixed.
        random32 = kPowerUpSeed;
    }
};

TEST_F(LaserCircles, XorshiftFromPowerUp) {
    EXPECT_EQ(xorshift32(), 2971524119u);
    // 0xB11DDC17 is 2971524119 in hex: the returned value and the stored state are the same.
    EXPECT_EQ(random32, 0xB11DDC17u) << "the step keeps its result as the state";
    EXPECT_EQ(xorshift32(), referenceStep(2971524119u));
}

TEST_F(LaserCircles, SinTurboReadsTheTableWithoutInterpolation) {
    EXPECT_EQ(sinTurbo(0), 0.0f);
    EXPECT_EQ(sinTurbo(128), 1.0f);
    EXPECT_EQ(sinTurbo(5), sinTable_f32[5]);
    EXPECT_EQ(sinTurbo(512 + 5), sinTable_f32[5]) << "a whole turn wraps";
    // 512 entries make a full turn, and the index wraps through its low nine bits, so -1 reads
    // entry 511 and -128 reads entry 384, which is -1.
    EXPECT_EQ(sinTurbo(-1), sinTable_f32[511]) << "negative angles wrap through their bits";
    EXPECT_EQ(sinTurbo(-128), -1.0f);
}

TEST_F(LaserCircles, FillFromPowerUpGivesTheKnownFirstPairs) {
    GuardedCircle c;
    initLaserCircle(c.get(), 60, 20, 0);
    EXPECT_EQ(c->x, 60);
    EXPECT_EQ(c->y, 20);
    EXPECT_EQ(c->size, 160);
    // One fill appends 16 pairs, or 32 lines, and makes 144 draws.
    EXPECT_EQ(c->currentLaserLine, 32);
    EXPECT_EQ(random32, 538081146u);
    EXPECT_EQ(random32, referenceAfter(kPowerUpSeed, 16 * 9)) << "nine draws per pair";

    const laserLine_t& a = c->laserLines[0];
    const laserLine_t& b = c->laserLines[1];
    for (const laserLine_t* l : {&a, &b}) {
        // Both lines of a pair come from the same nine draws; only the rotation differs.
        EXPECT_EQ(l->radius1, 44);
        EXPECT_EQ(l->radius2, 22);
        EXPECT_EQ(l->r, 1);
        EXPECT_EQ(l->g, 0);
        EXPECT_EQ(l->b, 2);
        EXPECT_NEAR(l->speed, -0.0669077f, 5e-8);
        EXPECT_EQ(l->modulationFreqDiv, 26);
        EXPECT_NEAR(l->modulationAmp, -0.35672f, 5e-7);
    }
    EXPECT_EQ(a.rotation, 6.0f);
    // Adding 256, half of the 512-step turn, makes 6 into 262.
    EXPECT_EQ(b.rotation, 262.0f) << "the partner points the opposite way";

    const laserLine_t& six = c->laserLines[6];
    const laserLine_t& seven = c->laserLines[7];
    EXPECT_EQ(six.radius1, 18);
    EXPECT_EQ(six.radius2, 14);
    EXPECT_EQ(six.modulationFreqDiv, 0);
    EXPECT_EQ(seven.modulationFreqDiv, 0);
    EXPECT_EQ(seven.rotation, six.rotation + 256.0f);

    // Every pair is one diameter with the generator's ranges.
    for (int i = 0; i < 32; i += 2) {
        const laserLine_t& p = c->laserLines[i];
        const laserLine_t& q = c->laserLines[i + 1];
        EXPECT_EQ(q.rotation, p.rotation + 256.0f) << i;
        EXPECT_EQ(q.radius1, p.radius1) << i;
        EXPECT_EQ(q.speed, p.speed) << i;
        // The ranges follow from the shifts: d >> 26 gives 0..63, >> 29 gives 0..7, >> 30 gives
        // 0..3, 8 bits of rotation give 0..255, speed is (0..65535 - 32768) / 65000, within about
        // 0.5042, and amplitude is 65535 / 50000 - 0.5, or 0.8107.
        EXPECT_LE(p.radius1, 63);
        EXPECT_LE(p.radius2, 63);
        EXPECT_LE(p.r, 7);
        EXPECT_LE(p.b, 3);
        EXPECT_LE(p.rotation, 255.0f);
        EXPECT_EQ(p.rotation, floorf(p.rotation));
        EXPECT_LE(fabsf(p.speed), 0.5042f);
        EXPECT_LE(p.modulationFreqDiv, 31);
        EXPECT_GE(p.modulationAmp, -0.5f);
        EXPECT_LE(p.modulationAmp, 0.8108f);
    }
    EXPECT_TRUE(c.guardsIntact());
}

TEST_F(LaserCircles, FillDerivesEachFieldFromItsDrawInOrder) {
    // The ninth draw of a pair gives the amplitude, the seventh the speed: single precision,
    // subtract then divide, divide then subtract.
    GuardedCircle c;
    initLaserCircle(c.get(), 0, 0, 0);
    uint32_t v = kPowerUpSeed;
    for (int pair = 0; pair < 16; pair++) {
        uint32_t d[9];
        // Each of the nine draws advances v and is kept in order.
        for (uint32_t& x : d) x = v = referenceStep(v);
        const laserLine_t& l = c->laserLines[2 * pair];
        EXPECT_EQ(l.radius1, d[0] >> 26) << pair;
        EXPECT_EQ(l.radius2, d[1] >> 26) << pair;
        EXPECT_EQ(l.r, d[2] >> 29) << pair;
        EXPECT_EQ(l.g, d[3] >> 29) << pair;
        EXPECT_EQ(l.b, d[4] >> 30) << pair;
        // Bits 23 to 30 of the sixth draw, a whole number from 0 to 255.
        EXPECT_EQ(l.rotation, float((d[5] >> 23) & 0xFF)) << pair;
        // The volatile stores round each step to single precision, in the same order as the code
        // under test.
        volatile float speed = float(d[6] >> 16);
        speed = speed - 32768.0f;
        speed = speed / 65000.0f;
        EXPECT_EQ(l.speed, speed) << pair;
        // The top five bits of the eighth draw.
        EXPECT_EQ(l.modulationFreqDiv, int16_t(d[7] >> 27)) << pair;
        volatile float amp = float(d[8] >> 16);
        amp = amp / 50000.0f;
        amp = amp - 0.5f;
        EXPECT_EQ(l.modulationAmp, amp) << pair;
    }
}

TEST_F(LaserCircles, ScaleDownShrinksRadiiAndBox) {
    GuardedCircle full;
    initLaserCircle(full.get(), 0, 0, 0);
    struct Case {
        uint8_t scaleDown;
        uint8_t size;
        bool radiiZero;
    };
    // The size is 160 >> scaleDown: for example, 5 gives 5, 7 gives 1 and 8 gives 0. From 6 on,
    // every radius is 0, because the full radius is at most 63.
    const Case cases[] = {{1, 80, false}, {2, 40, false}, {5, 5, false}, {6, 2, true},
                          {7, 1, true},   {8, 0, true},   {31, 0, true}, {255, 0, true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(int(k.scaleDown));
        // Reseeded so each fill makes the same draws as full.
        random32 = kPowerUpSeed;
        GuardedCircle c;
        initLaserCircle(c.get(), 7, 9, k.scaleDown);
        EXPECT_EQ(c->size, k.size);
        EXPECT_EQ(c->x, 7);
        EXPECT_EQ(c->y, 9);
        EXPECT_EQ(c->currentLaserLine, 32);
        EXPECT_EQ(random32, 538081146u) << "the same draws whatever the scale";
        for (int i = 0; i < 32; i++) {
            const laserLine_t& l = c->laserLines[i];
            const laserLine_t& f = full->laserLines[i];
            // The radius is the same draw shifted further: s = 26 + scaleDown.
            const unsigned extra = k.scaleDown;
            EXPECT_EQ(l.radius1, k.radiiZero ? 0 : f.radius1 >> extra) << i;
            EXPECT_EQ(l.radius2, k.radiiZero ? 0 : f.radius2 >> extra) << i;
            EXPECT_EQ(l.rotation, f.rotation) << i;
            EXPECT_EQ(l.r, f.r);
            EXPECT_EQ(l.speed, f.speed);
            EXPECT_EQ(l.modulationAmp, f.modulationAmp);
        }
    }
    // scaleDown 1: the radius range halves.
    random32 = kPowerUpSeed;
    GuardedCircle half;
    initLaserCircle(half.get(), 0, 0, 1);
    // The full radii 44 and 22, each halved.
    EXPECT_EQ(half->laserLines[0].radius1, 22);
    EXPECT_EQ(half->laserLines[0].radius2, 11);
    for (int i = 0; i < 32; i++) EXPECT_LE(half->laserLines[i].radius1, 31);
}

TEST_F(LaserCircles, FourthPairPulsesAroundSixteenAtAnyTime) {
    GuardedCircle c;
    initLaserCircle(c.get(), 60, 20, 0);
    // The fourth pair has radii 18 and 14 and divisor 0, so its phase stays at 0 and the factor
    // stays at one half: 14 + (18 - 14) / 2 = 16 for the first end and 14 for the second.
    const float rot6 = c->laserLines[6].rotation;
    const float rot7 = c->laserLines[7].rotation;
    // The times include the edges of the 16-bit range and the largest 32-bit value.
    const uint32_t times[] = {0, 1, 26, 1000, 12345, 65535, 65536, 4000000000u, 0xFFFFFFFFu};
    for (uint32_t t : times) {
        // The directions are put back before each time, so every case starts from the fill's
        // rotations.
        c->laserLines[6].rotation = rot6;
        c->laserLines[7].rotation = rot7;
        // timeGone 0, so nothing turns.
        calcLaserCircle(c.get(), 0, t);
        for (int i : {6, 7}) {
            const laserLine_t& l = c->laserLines[i];
            const int a = int(l.rotation);
            const float cosine = sinTable_f32[(a + 128) % 512];
            const float sine = sinTable_f32[a % 512];
            EXPECT_EQ(l.x1, int16_t(truncf(16.0f * cosine))) << "time " << t << " line " << i;
            EXPECT_EQ(l.y1, int16_t(truncf(16.0f * sine))) << "time " << t << " line " << i;
            EXPECT_EQ(l.x2, int16_t(truncf(14.0f * cosine)));
            EXPECT_EQ(l.y2, int16_t(truncf(14.0f * sine)));
        }
    }
}

TEST_F(LaserCircles, PulseFromPhaseModulationAndSignedDifference) {
    // Rotation 0 points along x with the cosine exactly 1: x1 is the pulsing radius itself;
    // rotation 128 points along y.
    struct Case {
        const char* name;
        uint8_t r1, r2;
        float rot;
        int16_t div;
        float amp;
        uint32_t time;
        int16_t x1, y1, x2, y2;
    };
    // The pulsed radius is radius2 + int8(int8(radius1 - radius2) * (0.5 + amp * sin(phase))),
    // with phase = time / div wrapped to 512. For example, at phase 128: 22 + 22 * 0.14328 =
    // 25.15, truncated to 25.
    const Case cases[] = {
        {"phase 0: factor one half", 44, 22, 0.0f, 26, -0.35672f, 25, 33, 0, 22, 0},
        {"phase 128: sine 1", 44, 22, 0.0f, 26, -0.35672f, 26 * 128, 25, 0, 22, 0},  // 22 * 0.14328
        {"phase 384: sine -1", 44, 22, 0.0f, 26, -0.35672f, 26 * 384 + 25, 40, 0, 22, 0},  // 22 * 0.85672
        {"phase wraps at 512", 44, 22, 0.0f, 26, -0.35672f, 26 * (512 + 128), 25, 0, 22, 0},
        {"divisor 0 freezes the phase", 44, 22, 0.0f, 0, 0.8f, 26 * 128, 33, 0, 22, 0},
        {"negative product truncates toward zero", 10, 60, 0.0f, 1, 0.31f, 128, 20, 0, 60, 0},  // -40.5
        {"difference as signed 8 bits", 200, 10, 0.0f, 1, 0.0f, 0, -23, 0, 10, 0},  // 190 is -66
        {"product as signed 8 bits", 127, 0, 0.0f, 1, 0.8107f, 128, -90, 0, 0, 0},  // 166 is -90
        {"along y", 44, 22, 128.0f, 1, 0.0f, 0, 0, 33, 0, 22},
        {"opposite way", 44, 22, 256.0f, 1, 0.0f, 0, -33, 0, -22, 0},
        {"rotation -0.5: index 0", 200, 200, -0.5f, 0, 0.0f, 0, 200, 0, 200, 0},
        // Index 511: cosine sinTable[127] = 0.99992, sine -0.01227.
        {"rotation -1.5: index 511", 200, 200, -1.5f, 0, 0.0f, 0, 199, -2, 199, -2},
        {"rotation 511.9: index 511", 200, 200, 511.9f, 0, 0.0f, 0, 199, -2, 199, -2},
        {"rotation 512: index 0 again", 200, 200, 512.0f, 0, 0.0f, 0, 200, 0, 200, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        GuardedCircle c;
        addLine(c.get(), k.r1, k.r2, k.rot, 0.0f, k.div, k.amp);
        calcLaserCircle(c.get(), 0, k.time);
        const laserLine_t& l = c->laserLines[0];
        EXPECT_EQ(l.x1, k.x1);
        EXPECT_EQ(l.y1, k.y1);
        EXPECT_EQ(l.x2, k.x2);
        EXPECT_EQ(l.y2, k.y2);
    }
}

TEST_F(LaserCircles, OnlyTheLowByteOfTheFirstRadiusPulses) {
    GuardedCircle c;
    addLine(c.get(), 44, 22, 0.0f, 0.0f, 0, 0.0f);
    // 300 has the low byte 44.
    c->laserLines[0].radius1 = 256 + 44;
    calcLaserCircle(c.get(), 0, 0);
    EXPECT_EQ(c->laserLines[0].x1, 33) << "the same pulse as radius 44";
}

TEST_F(LaserCircles, EndPointsBeforeTheTurnAndTimeGoneZeroKeepsDirections) {
    GuardedCircle c;
    // Speed 2 and divisor 0: the turn is easy to trace, and the pulse is fixed at one half.
    addLine(c.get(), 40, 40, 10.0f, 2.0f, 0, 0.0f);
    laserLine_t& l = c->laserLines[0];
    l.x1 = l.x2 = l.y1 = l.y2 = 12345;

    calcLaserCircle(c.get(), 0, 0);
    EXPECT_EQ(l.rotation, 10.0f) << "timeGone 0 leaves the direction";
    // The cosine is read 128 entries after the sine, so rotation 10 uses entry 138.
    EXPECT_EQ(l.x1, int16_t(truncf(40.0f * sinTable_f32[138])));
    EXPECT_EQ(l.y1, int16_t(truncf(40.0f * sinTable_f32[10])));
    EXPECT_EQ(l.y2, l.y1);

    calcLaserCircle(c.get(), 30, 0);
    EXPECT_EQ(l.y1, int16_t(truncf(40.0f * sinTable_f32[10]))) << "this frame still shows the old direction";
    EXPECT_EQ(l.rotation, 70.0f);
    calcLaserCircle(c.get(), 0, 0);
    EXPECT_EQ(l.y1, int16_t(truncf(40.0f * sinTable_f32[70])));
    EXPECT_EQ(l.x1, int16_t(truncf(40.0f * sinTable_f32[198])));

    // The turn is speed * timeGone in single precision, added to the rotation.
    l.speed = -0.0669077f;
    l.rotation = 6.0f;
    calcLaserCircle(c.get(), 17, 0);
    // The volatile rounds the product to single precision before the sum.
    volatile float step = -0.0669077f * 17.0f;
    EXPECT_EQ(l.rotation, 6.0f + step);
}

TEST_F(LaserCircles, EmptyCircleCalculatesAndDrawsNothing) {
    GuardedCircle c;
    c->x = 60;
    c->y = 20;
    c->size = 160;
    // With no lines appended, calc and draw must not touch even a line filled with 0x5A bytes.
    memset(&c->laserLines[0], 0x5A, sizeof c->laserLines[0]);
    const laserLine_t before = c->laserLines[0];
    calcLaserCircle(c.get(), 17, 1000);
    drawLaserCircle(c.get(), target());
    EXPECT_EQ(memcmp(&before, &c->laserLines[0], sizeof before), 0);
    EXPECT_EQ(frame().countNot(0), 0u);
}

TEST_F(LaserCircles, DrawsFromTheBoxCentreInTheLinesColour) {
    GuardedCircle c;
    c->x = 60;
    c->y = 20;
    c->size = 160;
    // Red 5 gives byte 5; green 3 with blue 2 gives 3 * 8 + 2 * 64 = 152.
    addLaserCircle(c.get(), 0, 0, 0.0f, 5, 0, 0, 0.0f, 0, 0.0f);
    addLaserCircle(c.get(), 0, 0, 0.0f, 0, 3, 2, 0.0f, 0, 0.0f);
    laserLine_t& h = c->laserLines[0];
    h.x1 = 10;
    h.y1 = 0;
    h.x2 = 20;
    h.y2 = 0;
    laserLine_t& v = c->laserLines[1];
    v.x1 = -3;
    v.y1 = -30;
    v.x2 = -3;
    v.y2 = -40;
    // The centre is (60 + 160 / 2, 20 + 160 / 2) = (140, 100), and each end point is added to it:
    // the first line covers columns 150 to 160 on row 100, the second column 137 from row 70 to
    // row 60.
    drawLaserCircle(c.get(), target());
    // Centre (140, 100); horizontal and vertical Wu lines are solid.
    const uint8_t red = 5, teal = 3 * 8 + 2 * 64;
    for (int x = 150; x <= 160; x++) EXPECT_EQ(px(x, 100), red) << x;
    for (int y = 60; y <= 70; y++) EXPECT_EQ(px(137, y), teal) << y;
    // Every pixel outside the two lines must stay 0.
    expectOthers(0, [](int x, int y) { return (y == 100 && x >= 150 && x <= 160) || (x == 137 && y >= 60 && y <= 70); });
}

TEST_F(LaserCircles, CircleAsTheSceneSetsItUpStaysInItsBoxOverTheSceneTimes) {
    GuardedCircle c;
    initLaserCircle(c.get(), 60, 20, 0);
    // The scene hands the circles 16-bit times; every phase and direction comes round.
    for (uint32_t t = 0; t < 65536; t += 1) {
        // 1 ms per call, so each of the 65536 times is visited once.
        calcLaserCircle(c.get(), 1, t);
        for (int i = 0; i < 32; i++) {
            const laserLine_t& l = c->laserLines[i];
            // The fill's ranges bound the pulse at 63 * (0.5 + 0.8108), about 82.6, which stays
            // under 83.
            ASSERT_LE(l.x1 * l.x1 + l.y1 * l.y1, 83 * 83) << "time " << t << " line " << i;
            // The second radius does not pulse and is at most 63.
            ASSERT_LE(l.x2 * l.x2 + l.y2 * l.y2, 64 * 64) << "time " << t << " line " << i;
        }
        // Every fifth time is drawn.
        if (t % 5 == 0) drawLaserCircle(c.get(), target());  // drawn over and over, never cleared
    }
    EXPECT_GT(frame().countNot(0), 10000u) << "the lines swept the disc";
    // The box is 160 wide from (60, 20), so columns 60 to 219 and rows 20 to 179.
    expectOthers(0, [](int x, int y) { return x >= 60 && x < 220 && y >= 20 && y < 180; });
    EXPECT_TRUE(c.guardsIntact());
}

TEST_F(LaserCircles, AppendsStopAtFiftyLines) {
    GuardedCircle c;
    for (int i = 0; i < 24; i++) addLaserCircleSymmetric(c.get(), 1, 2, float(i), 1, 1, 1, 0.25f, 3, 0.1f);
    EXPECT_EQ(c->currentLaserLine, 48);
    EXPECT_EQ(c->laserLines[47].rotation, 23.0f + 256.0f);
    addLaserCircle(c.get(), 9, 8, 100.0f, 2, 3, 1, 0.5f, 4, 0.2f);
    EXPECT_EQ(c->currentLaserLine, 49);

    c->laserLines[49].x1 = 777;
    addLaserCircleSymmetric(c.get(), 5, 6, 40.0f, 7, 6, 3, -0.125f, 11, 0.3f);
    EXPECT_EQ(c->currentLaserLine, 50) << "at 49 only the first of the two fits";
    const laserLine_t& last = c->laserLines[49];
    EXPECT_EQ(last.radius1, 5);
    EXPECT_EQ(last.radius2, 6);
    EXPECT_EQ(last.rotation, 40.0f);
    EXPECT_EQ(last.r, 7);
    EXPECT_EQ(last.g, 6);
    EXPECT_EQ(last.b, 3);
    EXPECT_EQ(last.speed, -0.125f);
    EXPECT_EQ(last.modulationFreqDiv, 11);
    EXPECT_EQ(last.modulationAmp, 0.3f);
    EXPECT_EQ(last.x1, 777) << "an append leaves the end points";

    // Set to odd values to show that appends to a full circle leave them alone.
    c->x = 1;
    c->y = 2;
    c->size = 3;
    addLaserCircle(c.get(), 1, 1, 0.0f, 1, 1, 1, 0.0f, 0, 0.0f);
    addLaserCircleSymmetric(c.get(), 1, 1, 0.0f, 1, 1, 1, 0.0f, 0, 0.0f);
    EXPECT_EQ(c->currentLaserLine, 50) << "at 50 nothing";
    EXPECT_EQ(c->x, 1);
    EXPECT_EQ(c->y, 2);
    EXPECT_EQ(c->size, 3);
    EXPECT_EQ(c->laserLines[49].radius1, 5);
    EXPECT_TRUE(c.guardsIntact());
}

TEST_F(LaserCircles, FillAppendsOnlyWhatFits) {
    {
        // The second fill sets the size to 80 for scaleDown 1 and makes draws for nine pairs, 25
        // pairs in all, with none after the circle is full.
        SCOPED_TRACE("a second fill: 18 of its 32 lines, nine whole pairs");
        GuardedCircle c;
        initLaserCircle(c.get(), 60, 20, 0);
        initLaserCircle(c.get(), 60, 20, 1);
        EXPECT_EQ(c->currentLaserLine, 50);
        EXPECT_EQ(c->size, 80);
        EXPECT_EQ(random32, referenceAfter(kPowerUpSeed, (16 + 9) * 9)) << "no draws once the circle is full";
        // The first draw after the first fill's 144; at scaleDown 1 the radius shift is 27.
        const uint32_t first = referenceAfter(kPowerUpSeed, 16 * 9 + 1);
        EXPECT_EQ(c->laserLines[32].radius1, first >> 27) << "the second fill starts after the first";
        EXPECT_EQ(c->laserLines[49].rotation, c->laserLines[48].rotation + 256.0f);
        EXPECT_TRUE(c.guardsIntact());
    }
    {
        SCOPED_TRACE("from an odd count the last pair fits by half");
        random32 = kPowerUpSeed;
        GuardedCircle c;
        addLaserCircle(c.get(), 1, 1, 0.0f, 1, 1, 1, 0.0f, 0, 0.0f);
        initLaserCircle(c.get(), 60, 20, 0);
        // 1 + 32 lines. The second fill then has 17 places: eight whole pairs and the first line
        // of a ninth pair, whose nine draws are all made.
        EXPECT_EQ(c->currentLaserLine, 33);
        initLaserCircle(c.get(), 60, 20, 0);
        EXPECT_EQ(c->currentLaserLine, 50);
        EXPECT_EQ(random32, referenceAfter(kPowerUpSeed, (16 + 9) * 9));
        // The first draw of the ninth pair of the second fill.
        const uint32_t r = referenceAfter(kPowerUpSeed, (16 + 8) * 9 + 1);
        EXPECT_EQ(c->laserLines[49].radius1, r >> 26) << "the first line of the ninth pair";
        EXPECT_TRUE(c.guardsIntact());
    }
    {
        SCOPED_TRACE("a full circle takes no lines and no draws");
        random32 = kPowerUpSeed;
        GuardedCircle c;
        // Marked full by hand, so the fill should make no draws and append no lines.
        c->currentLaserLine = 50;
        initLaserCircle(c.get(), 5, 6, 0);
        EXPECT_EQ(c->currentLaserLine, 50);
        // The position is still written when no line fits.
        EXPECT_EQ(c->x, 5);
        EXPECT_EQ(random32, kPowerUpSeed);
        EXPECT_TRUE(c.guardsIntact());
    }
}
