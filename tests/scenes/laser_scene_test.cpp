// The laser interlude: set-up on the first draw and on a variant change, the frames, the
// picture on the monitor, and the ball XOR.
#include <gtest/gtest.h>

#include <string.h>

#include <algorithm>
#include <vector>

#include "guarded_buffer.h"
#include "images/images.h"
#include "macros.h"
#include "scenes/laserScene.h"
#include "../video/video_fixture.h"

namespace {

using Monitor = sim::Monitor;
constexpr uint32_t kPowerUpSeed = 314159265;
constexpr uint32_t kFrameBytes = 280 * 200;

uint32_t referenceAfter(uint32_t v, int steps) {
    for (int i = 0; i < steps; i++) {
        v ^= v << 13;
        v ^= v >> 17;
        v ^= v << 5;
    }
    return v;
}

std::vector<uint8_t> copyOf(const uint8_t* p) { return std::vector<uint8_t>(p, p + kFrameBytes); }

size_t countNot(const uint8_t* p, uint8_t value) {
    size_t n = 0;
    for (uint32_t i = 0; i < kFrameBytes; i++) n += p[i] != value;
    return n;
}

// True when every non-zero pixel of the 280-wide frame lies in the box [x0, x1) x [y0, y1).
bool litOnlyInside(const uint8_t* p, int x0, int y0, int x1, int y1) {
    for (int y = 0; y < 200; y++)
        for (int x = 0; x < 280; x++)
            if (p[x + 280 * y] != 0 && (x < x0 || x >= x1 || y < y0 || y >= y1)) return false;
    return true;
}

}  // namespace

// Each test starts from the same scene state: `SetUp` clears the scene, restarts its clock at 0,
// records `LSV_FOUR_BY_THREE` as the last variant, empties the circle table and reseeds the
// generator. The line counts and radii checked below can then be predicted.
class LaserScene : public VideoFixture {
protected:
    void SetUp() override {
        VideoFixture::SetUp();
        sceneLaserUninit();
        sceneLaserClock = 0;
        // `sceneLaserDraw1` records `LSV_MIX1` in place of this value, so its first call always
        // sees a different variant.
        sceneLaserVariantInited = LSV_FOUR_BY_THREE;
        usedLasercircleInstances = 0;
        memset(instance, 0, sizeof instance);
        // The fill draws its radii from `random32`, so reseeding makes the circle's lines repeat
        // from test to test; `referenceAfter` predicts the generator from this same seed.
        random32 = kPowerUpSeed;
    }

    // The show mode as the intro leaves it, both buffers holding a pattern.
    void showModeWithPatterns() {
        // The two fill bytes differ, so a test can tell a cleared buffer, an untouched display
        // buffer and a redrawn render buffer apart.
        videoMode(V280x200x8VD);
        memset(videoInstance.vramDisplay, 0x55, kFrameBytes);
        memset(videoInstance.vramTarget, 0x66, kFrameBytes);
    }

    void scribbleSwitchLists() {
        videoInstance.switchToColorAtLine[0] = 17;
        videoInstance.switchToColorAtLineSize = 3;
        videoInstance.switchToBwAtLine[0] = 19;
        videoInstance.switchToBwAtLineSize = 2;
    }
};

TEST_F(LaserScene, FirstCallClearsBothBuffersLaterCallsOnlyTheRenderBuffer) {
    EXPECT_EQ(videoInstance.mode, UNINITIALIZED);
    sceneLaserDraw1(16);
    EXPECT_EQ(videoInstance.mode, V280x200x8VD) << "a set-up from power-up selects the show mode";

    showModeWithPatterns();
    // The scene is uninitialised again, so the next draw repeats the set-up, this time from the
    // show mode with patterned buffers.
    sceneLaserUninit();
    scribbleSwitchLists();
    sceneLaserDraw1(16);
    EXPECT_EQ(countNot(videoInstance.vramDisplay, 0), 0u) << "the set-up clears the display buffer";
    EXPECT_GT(countNot(videoInstance.vramTarget, 0), 200u) << "the circle is drawn";
    EXPECT_TRUE(litOnlyInside(videoInstance.vramTarget, 60, 20, 220, 180)) << "nothing outside the box";
    EXPECT_EQ(sceneLaserInited, 1);
    EXPECT_EQ(sceneLaserVariantInited, LSV_MIX1);
    EXPECT_EQ(usedLasercircleInstances, 1);
    // One circle of 32 lines, of size 160 at (60, 20). It therefore spans x 60..220 and y 20..180,
    // the box passed to `litOnlyInside` above.
    EXPECT_EQ(instance[0].currentLaserLine, 32);
    EXPECT_EQ(instance[0].size, 160);
    EXPECT_EQ(instance[0].x, 60);
    EXPECT_EQ(instance[0].y, 20);
    EXPECT_EQ(instance[1].currentLaserLine, 0) << "only the first circle is used";
    EXPECT_EQ(videoInstance.switchToColorAtLine[0], 0);
    EXPECT_EQ(videoInstance.switchToColorAtLineSize, 1);
    EXPECT_EQ(videoInstance.switchToBwAtLine[0], 0);
    EXPECT_EQ(videoInstance.switchToBwAtLineSize, 0);
    // The clock runs on from the first call: 16 + 16 = 32. It reads 32 + 17 = 49 after the next
    // frame.
    EXPECT_EQ(sceneLaserClock, 32u);

    memset(videoInstance.vramDisplay, 0x55, kFrameBytes);
    memset(videoInstance.vramTarget, 0x66, kFrameBytes);
    scribbleSwitchLists();
    // A later frame must draw no new numbers from the generator; the check below compares against
    // this saved value.
    const uint32_t seed = random32;
    sceneLaserDraw1(17);
    EXPECT_EQ(countNot(videoInstance.vramDisplay, 0x55), 0u) << "a later frame leaves the display buffer";
    // No byte of 0x66 may survive, so every pixel of the render buffer is rewritten before the
    // circle is drawn.
    EXPECT_EQ(std::count(videoInstance.vramTarget, videoInstance.vramTarget + kFrameBytes, 0x66), 0)
        << "the render buffer is cleared first";
    EXPECT_GT(countNot(videoInstance.vramTarget, 0), 200u);
    EXPECT_EQ(videoInstance.switchToColorAtLineSize, 3) << "a later frame leaves the switch lists";
    EXPECT_EQ(videoInstance.switchToBwAtLineSize, 2);
    EXPECT_EQ(random32, seed) << "no new fill";
    EXPECT_EQ(instance[0].currentLaserLine, 32);
    EXPECT_EQ(sceneLaserClock, 49u);
}

// Calls of 16, 33 and 0 bring the clock to 49. A frame with no time gone must redraw an identical
// picture into the other buffer after a flip and leave the circle's state byte for byte unchanged.
TEST_F(LaserScene, TimeGoneZeroRedrawsTheSamePicture) {
    showModeWithPatterns();
    sceneLaserDraw1(16);
    sceneLaserDraw1(33);
    sceneLaserDraw1(0);
    const std::vector<uint8_t> first = copyOf(videoInstance.vramTarget);
    const laserCircleInstance_t before = instance[0];
    videoFlip();
    sceneLaserDraw1(0);
    EXPECT_EQ(copyOf(videoInstance.vramTarget), first) << "the other buffer gets the same picture";
    EXPECT_EQ(memcmp(&before, &instance[0], sizeof before), 0) << "no line turned";
    EXPECT_EQ(sceneLaserClock, 49u);

    // Only a non-zero time turns the lines, so the picture after it differs from `first`.
    sceneLaserDraw1(17);
    sceneLaserDraw1(0);
    EXPECT_NE(copyOf(videoInstance.vramTarget), first) << "time moves the lines";
}

// `sceneLaserDraw2` after `sceneLaserDraw1` is a variant change. It must clear both buffers again
// and refill the circle at size 80.
TEST_F(LaserScene, SecondVariantSetsUpAgainWithinTheCapacity) {
    showModeWithPatterns();
    sceneLaserDraw1(16);
    memset(videoInstance.vramDisplay, 0x55, kFrameBytes);
    memset(videoInstance.vramTarget, 0x66, kFrameBytes);
    scribbleSwitchLists();

    sceneLaserDraw2(16);
    EXPECT_EQ(countNot(videoInstance.vramDisplay, 0), 0u) << "both buffers cleared again";
    EXPECT_EQ(sceneLaserVariantInited, LSV_FOUR_BY_THREE);
    EXPECT_EQ(instance[0].size, 80);
    EXPECT_EQ(instance[0].x, 60);
    EXPECT_EQ(instance[0].y, 20);
    // The circle is emptied first: 32 new lines from where the generator stood.
    EXPECT_EQ(instance[0].currentLaserLine, 32);
    // Each set-up here is expected to advance the generator 16 * 9 = 144 steps, so two set-ups
    // leave it 288 xorshift steps past the seed.
    EXPECT_EQ(random32, referenceAfter(kPowerUpSeed, 2 * 16 * 9));
    // The first line of the second fill takes the 145th value, and its top 5 bits (>> 27) give the
    // radius. This keeps every radius in 0..31, as the loop below checks.
    EXPECT_EQ(instance[0].laserLines[0].radius1, referenceAfter(kPowerUpSeed, 16 * 9 + 1) >> 27);
    for (int i = 0; i < 32; i++) {
        EXPECT_LE(instance[0].laserLines[i].radius1, 31);
        EXPECT_LE(instance[0].laserLines[i].radius2, 31);
    }
    // Centre (100, 60); no end point lies more than 41 pixels from it at this scale.
    EXPECT_GT(countNot(videoInstance.vramTarget, 0), 100u);
    // The box is half-open: x 58..142 and y 18..102, that is the centre ± 42, one pixel more than
    // the stated 41-pixel reach.
    EXPECT_TRUE(litOnlyInside(videoInstance.vramTarget, 100 - 42, 60 - 42, 100 + 43, 60 + 43));
    EXPECT_EQ(videoInstance.switchToColorAtLineSize, 1);
    EXPECT_EQ(videoInstance.switchToBwAtLineSize, 0);
    // The set-up does not reset the clock: 16 from the first draw plus 16 here.
    EXPECT_EQ(sceneLaserClock, 32u) << "the clock runs on over set-ups";

    sceneLaserDraw1(16);
    EXPECT_EQ(sceneLaserVariantInited, LSV_MIX1);
    EXPECT_EQ(instance[0].size, 160);
    // Going back to `LSV_MIX1` refills at size 160 and still holds 32 lines rather than 64, so the
    // circle is emptied before each fill.
    EXPECT_EQ(instance[0].currentLaserLine, 32) << "a third set-up stays within the capacity";
}

// Variant 7 has no circles. The set-up still blackens both buffers and records the variant, so the
// second call with 7 does no set-up and leaves the display buffer at 0x55.
TEST_F(LaserScene, UnknownVariantGivesABlackFrameAndIsRecorded) {
    showModeWithPatterns();
    sceneLaserDrawVar(16, laserSceneVariant(7));
    EXPECT_EQ(usedLasercircleInstances, 0);
    EXPECT_EQ(sceneLaserVariantInited, laserSceneVariant(7));
    EXPECT_EQ(countNot(videoInstance.vramTarget, 0), 0u);
    EXPECT_EQ(countNot(videoInstance.vramDisplay, 0), 0u);
    EXPECT_EQ(random32, kPowerUpSeed) << "nothing filled";
    memset(videoInstance.vramDisplay, 0x55, kFrameBytes);
    sceneLaserDrawVar(16, laserSceneVariant(7));
    EXPECT_EQ(countNot(videoInstance.vramDisplay, 0x55), 0u) << "no second set-up";
    EXPECT_EQ(sceneLaserClock, 32u);
}

// The clock is 32 bits (65530 + 6 = 65536), but the circle receives it truncated to 16 bits. The
// copy advanced with time 0 matches the scene's circle, and the copy advanced with 65536 does not.
TEST_F(LaserScene, CirclesGetTheClockInSixteenBits) {
    showModeWithPatterns();
    sceneLaserDraw1(16);
    sceneLaserClock = 65530;
    laserCircleInstance_t wrapped = instance[0];
    laserCircleInstance_t unwrapped = instance[0];
    sceneLaserDraw1(6);
    EXPECT_EQ(sceneLaserClock, 65536u);
    calcLaserCircle(&wrapped, 6, 0);
    calcLaserCircle(&unwrapped, 6, 65536);
    EXPECT_EQ(memcmp(&wrapped, &instance[0], sizeof wrapped), 0) << "time 65536 reaches the circle as 0";
    EXPECT_NE(memcmp(&unwrapped, &instance[0], sizeof unwrapped), 0);
}

TEST_F(LaserScene, InterludeFrameOnTheMonitor) {
    videoMode(V280x200x8VD);
    for (int i = 0; i < 20; i++) {
        sceneLaserDraw1(17);
        videoFlip();
    }
    const std::vector<uint8_t> shown = copyOf(videoInstance.vramDisplay);
    runFrames(2);
    const Monitor::Frame& f = lastFrame();
    const int column = Monitor::columnAt(1213);
    int bad = 0, lit = 0;
    for (int line = 0; line < 400; ++line)
        for (int x = 0; x < 280; ++x) {
            // `lit` counts lit pixels per monitor line, so each lit buffer pixel is counted twice;
            // more than 200 rules out a match on an empty frame.
            const uint8_t want = shown[(line / 2) * 280 + x];
            bad += f.at(column + x, line) != want;
            lit += want != 0;
            EXPECT_FALSE(f.bwAt(column + x, line));
        }
    EXPECT_EQ(bad, 0) << "the monitor shows the drawn frame, each row on two lines";
    EXPECT_GT(lit, 200);
    save(f, "laser_scene_interlude");
}

// The byte after the 32 x 32 pixels must be 0, and so must the four corners.
TEST(LaserBall, PictureIsABallOnBlack) {
    EXPECT_EQ(img32x32_ball[1024], 0);
    const auto at = [](int x, int y) { return uint8_t(img32x32_ball[x + 32 * y]); };
    EXPECT_EQ(at(0, 0), 0);
    EXPECT_EQ(at(31, 0), 0);
    EXPECT_EQ(at(0, 31), 0);
    EXPECT_EQ(at(31, 31), 0);
    int inside = 0;
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 32; x++) {
            // `dx` and `dy` are twice the offset of the pixel centre from the picture's centre;
            // for x = 0, dx = -31, that is -15.5 pixels. The limits 28² and 32² therefore mean
            // radii of 14 and 16 pixels. A disc of radius 14 holds about 616 pixels, hence the
            // bound of 500.
            const int dx = 2 * x + 1 - 32, dy = 2 * y + 1 - 32;
            if (dx * dx + dy * dy <= 28 * 28) {
                EXPECT_NE(at(x, y), 0) << x << "," << y;
                inside++;
            }
            if (dx * dx + dy * dy > 32 * 32) {
                EXPECT_EQ(at(x, y), 0) << x << "," << y;
            }
        }
    EXPECT_GT(inside, 500);
}

// `ballInvert32` is expected to XOR the ball into a 32 x 32 block of a 320-wide buffer at the
// given byte. Bytes outside the block stay as they were, and a second call restores the original
// because XOR is its own inverse.
TEST(LaserBall, InvertTwiceRestoresTheBuffer) {
    constexpr int kRows = 40;
    GuardedBuffer buffer(320 * kRows);
    // The pattern shifts from row to row (`i / 320`), so a write to the wrong row or column shows
    // up as a mismatch.
    for (int i = 0; i < 320 * kRows; i++) buffer[i] = uint8_t(i * 7 + i / 320);
    std::vector<uint8_t> original(buffer.data(), buffer.data() + 320 * kRows);
    // The block's corner is at (3, 2), so rows 2..33 and columns 3..34 change and the guards
    // around the buffer must stay intact.
    uint8_t* target = buffer.data() + 3 + 320 * 2;
    ballInvert32(target);
    for (int y = 0; y < kRows; y++)
        for (int x = 0; x < 320; x++) {
            const int bx = x - 3, by = y - 2;
            const bool onBall = bx >= 0 && bx < 32 && by >= 0 && by < 32;
            const uint8_t want = onBall ? uint8_t(original[x + 320 * y] ^ uint8_t(img32x32_ball[bx + 32 * by]))
                                        : original[x + 320 * y];
            ASSERT_EQ(buffer[x + 320 * y], want) << x << "," << y;
        }
    ballInvert32(target);
    EXPECT_EQ(std::vector<uint8_t>(buffer.data(), buffer.data() + 320 * kRows), original);
    EXPECT_TRUE(buffer.guardsIntact());
}
