// The test picture as the monitor shows it in the test mode's 320x240 mode.
#include <gtest/gtest.h>

#include "effects/tests.h"
#include "video_fixture.h"

namespace {

using Monitor = sim::Monitor;

class TestPictureSignal : public VideoFixture {};

TEST_F(TestPictureSignal, ShownLineDoubledAsDrawn) {
    videoMode(V320x240x8V);
    drawTestGraphic(videoInstance.vramTarget);
    runFrames(2);
    const Monitor::Frame& f = lastFrame();
    ASSERT_EQ(f.timing.activeLines, 478);  // row 239 is not drawn and stays black
    const int column = Monitor::columnAt(974);
    int mismatches = 0;
    for (int line = 0; line < 480; ++line)
        for (int x = 0; x < 320; ++x) mismatches += f.at(column + x, line) != vram[(line / 2) * 320 + x];
    EXPECT_EQ(mismatches, 0);
    // Spot values on screen: stripes, the first colour bar, the circle's top, the caption's blank.
    EXPECT_EQ(f.at(column + 0, 0), 0);
    EXPECT_EQ(f.at(column + 1, 1), 255);
    EXPECT_EQ(f.at(column + 64, 48), 63);
    EXPECT_EQ(f.at(column + 160, 38), 255);
    EXPECT_EQ(f.at(column + 92, 225), 0);
    save(f, "test_picture_signal");
}

}  // namespace
