// The whole show on the board model, from reset to past the end of the timeline: the slots in
// order at their show times, the title window, the badge, no frame missed, and the sound.
#include <array>
#include <cstring>
#include <vector>

#include "core/dma.h"
#include "devices/speaker.h"
#include "images/images.h"
#include "scenes/introScene.h"
#include "scenes/laserScene.h"
#include "scenes/lineCubeScene.h"
#include "scenes/zorbelStarScene.h"
#include "firmware_reset.h"
#include "show_fixture.h"
#include "soundengine/audio_render.h"
#include "synths/modplayer/modplayer.h"

namespace {

enum Scene { Intro, Laser, Cubes, Star, None };
const char* const kSceneNames[] = {"intro", "laser", "cubes", "star", "none"};

// The timeline as a table of slot ends (cumulative) and scenes.
struct Slot {
    uint32_t end;
    Scene scene;
};
constexpr Slot kTimeline[16] = {
    {20000, Intro}, {20300, Laser}, {20600, Laser},  {21300, Cubes},  {21600, Laser},  {22800, Cubes},
    {23100, Laser}, {30100, Cubes}, {30350, Laser},  {34050, Cubes},  {34300, Laser},  {38000, Cubes},
    {38250, Laser}, {48250, Star},  {48550, Laser},  {138550, Star},
};

int slotAt(uint32_t t) {
    for (int i = 0; i < 16; ++i)
        if (t < kTimeline[i].end) return i;
    return 16;
}

bool inTitleWindow(uint32_t t) { return t > 75000 && t <= 78499; }

struct Clocks {
    uint32_t intro, laser, cubes, star;
    static Clocks now() { return {sceneIntroClock, sceneLaserClock, sceneLineCubeClock, zorbelSceneClock}; }
    std::array<uint32_t, 4> advancedSince(const Clocks& b) const {
        return {uint32_t(uint16_t(intro - b.intro)), laser - b.laser, cubes - b.cubes, star - b.star};
    }
};

}  // namespace

using Show = ShowFixture;

TEST_F(Show, RunsFromResetToTheEndOfTheTimeline) {
    // Stills of the show at these show times (ms), each taken from the frame drawn there.
    const struct {
        uint32_t t;
        const char* name;
    } stills[] = {{2000, "intro_card"},    {18000, "intro_title"}, {20200, "laser"},
                  {27000, "cubes_turning"}, {36000, "cubes_all"},  {45000, "star"},
                  {50000, "star_scroller"}, {76000, "title"},       {100000, "star_closing_scroller"}};
    size_t nextStill = 0;
    int lastSlot = -1;
    std::vector<int> slotsSeen;
    uint32_t titleFrames = 0;
    // Frame by frame from a frame's start: each step holds one pass of the frame loop.
    runToFrameStart();
    ASSERT_LT(globalTime, 50u) << "the show starts at show time 0";
    Clocks before = Clocks::now();
    uint32_t shown = globalTime;
    while (globalTime < 138550 + 500) {
        board.runFor(sim::kFrameCycles);
        const uint32_t t = globalTime;
        const uint32_t step = t - shown;
        ASSERT_TRUE(step == 16 || step == 17) << "a frame missed before show time " << t << ": " << step << " ms";
        const Clocks now = Clocks::now();
        const auto advanced = now.advancedSince(before);
        const int slot = slotAt(t);
        const Scene expected = inTitleWindow(t) ? None : slot < 16 ? kTimeline[slot].scene : None;
        for (int s = 0; s < 4; ++s)
            ASSERT_EQ(advanced[size_t(s)], s == expected ? step : 0u)
                << kSceneNames[s] << " clock at show time " << t << " (the " << kSceneNames[expected] << " runs)";
        const t_videoInstance& v = videoInstance;
        if (inTitleWindow(t)) {
            ++titleFrames;
            ASSERT_EQ(v.switchToBwAtLineSize, 1);
            ASSERT_EQ(v.switchToColorAtLineSize, 0);
        } else if (expected != None && v.switchToBwAtLineSize == 0) {
            ASSERT_TRUE(badgeAt(drawn())) << "badge at show time " << t;
        }
        if (slot != lastSlot) {
            slotsSeen.push_back(slot);
            lastSlot = slot;
        }
        if (nextStill < std::size(stills) && t >= stills[nextStill].t) {
            runToNextMonitorFrame();
            save(last, std::string("show_") + stills[nextStill].name);
            ++nextStill;
            // The still's extra frames are passes too: count them into the clocks' baseline.
            runToFrameStart();
            shown = globalTime;
            before = Clocks::now();
            continue;
        }
        shown = t;
        before = now;
    }
    EXPECT_EQ(nextStill, std::size(stills));
    std::vector<int> order;
    for (int i = 0; i <= 16; ++i) order.push_back(i);
    EXPECT_EQ(slotsSeen, order) << "every slot in order, then past the end";
    // The window lasts 3499 ms, 210 frames, less the few taken out for its still.
    EXPECT_GE(titleFrames, 200u);
    EXPECT_LE(titleFrames, 211u);
    // The show's end comes 8313 frames after the first frame interrupt (about 140 s).
    EXPECT_NEAR(double(videoInstance.current_frame), 8313.0 + 30.0, 31.0);

    // The sound: from the second lap of the ring on, the speaker heard the player's output.
    const sim::Speaker& speaker = board.speaker();
    std::vector<int16_t> heard;
    for (const auto& f : speaker.frames()) {
        heard.push_back(f.left);
        heard.push_back(f.right);
    }
    ASSERT_GT(heard.size(), size_t(2 * 34555 * 130));
    firmwareReset();  // the firmware's memory as init found it
    musicInit();
    std::vector<int16_t> want(heard.size() - 4096);
    audioRender(want.data(), uint32_t(want.size()));
    size_t differing = 0;
    for (size_t k = 4096; k < heard.size(); ++k) differing += heard[k] != want[k - 4096];
    EXPECT_EQ(differing, 0u);
}

TEST_F(Show, TheSlotOfTheShowTimeIsCalledAtTheBoundaries) {
    const struct {
        uint32_t t;
        Scene scene;
    } cases[] = {{19999, Intro}, {20000, Laser}, {20599, Laser}, {20600, Cubes}, {48549, Laser},
                 {48550, Star},  {75000, Star},  {75001, None},  {78500, Star},  {138549, Star},
                 {138550, None}, {150000, None}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.t);
        aimShowTime(c.t);
        const Clocks before = Clocks::now();
        const uint32_t step = msecOf(videoInstance.current_frame) - lastMsec;
        runPass();
        ASSERT_EQ(globalTime, c.t);
        const auto advanced = Clocks::now().advancedSince(before);
        for (int s = 0; s < 4; ++s) EXPECT_EQ(advanced[size_t(s)], s == c.scene ? step : 0u) << kSceneNames[s];
        if (c.scene != None) {
            EXPECT_TRUE(badgeAt(drawn()));
        }
    }
}

TEST_F(Show, ASceneThatLeavesTheBlackAndWhiteListSetGetsNoBadge) {
    passAt(1000);
    EXPECT_TRUE(badgeAt(drawn()));
    sceneIntroClock = 17500;  // the intro's title picture, in black-and-white
    passAt(1100);
    EXPECT_EQ(videoInstance.switchToBwAtLineSize, 1);
    EXPECT_FALSE(badgeAt(drawn()));
    for (size_t i = 0; i < 184 * 280; ++i) ASSERT_EQ(drawn()[i], uint8_t(img280x200_title_bw[i])) << "byte " << i;
}
