// The star scene on the monitor: the first frame, a jump, a flash and each scroller, saved as
// pictures.
#include <algorithm>

#include "star_fixture.h"

namespace {

using Monitor = sim::Monitor;


// Pixels of rows y0 .. y1 with any red or green: the scroller's fire over a blue star.
size_t warmPixels(const uint8_t* buffer, int y0, int y1) {
    size_t n = 0;
    for (int y = y0; y <= y1; ++y)
        for (int x = 0; x < 280; ++x) n += (buffer[x + 280 * y] & 0x3F) != 0;
    return n;
}

using StarPictures = StarScene;

TEST_F(StarPictures, TheShowOfTheStar) {
    runToFrame(1);
    EXPECT_EQ(warmPixels(videoInstance.vramTarget, 0, 199), 0u) << "a blue star";
    showRenderBuffer("star_first_frame");

    runToFrame(900);  // the greetings scroller, well into its text, over the blue star
    ASSERT_GE(zorbelSceneClock, 10000u);
    ASSERT_LE(zorbelSceneClock, 24999u);
    EXPECT_GT(warmPixels(videoInstance.vramTarget, 99, 173), 300u);
    EXPECT_EQ(warmPixels(videoInstance.vramTarget, 0, 98) + warmPixels(videoInstance.vramTarget, 174, 199), 0u)
        << "the scroller stays in rows 99 to 173";
    showRenderBuffer("star_greetings_scroller");

    runToFrame(1900);
    EXPECT_TRUE(_isRotatingX);
    showRenderBuffer("star_tumble");

    runToFrame(2110);
    EXPECT_EQ(_jumpZ, 0.8f);
    EXPECT_GT(warmPixels(videoInstance.vramTarget, 0, 199), 500u) << "the tinted jump";
    showRenderBuffer("star_jump");

    runToFrame(2140);
    showRenderBuffer("star_after_jump");

    runToFrame(2700);
    ASSERT_GE(zorbelSceneClock, 40000u);
    EXPECT_GT(scrollerInstance2.pixelPosition, 0u);
    showRenderBuffer("star_closing_scroller");

    runToFrame(3032);
    EXPECT_EQ(_modelLineArray[0].color.r, 7);
    showRenderBuffer("star_flash_yellow");

    runToFrame(3132);
    EXPECT_TRUE(showZorbel);
    showRenderBuffer("star_flash_green_over_the_edge");

    runToFrame(3800);
    showRenderBuffer("star_after_the_sequence");
}

}  // namespace
