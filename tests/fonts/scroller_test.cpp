// Sine scroller: entry from the right edge, one column per frame, the wave, the restart.
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <vector>

#include "effects/scroller.h"
#include "fonts/font_strips.h"
#include "frame_fixture.h"
#include "pixel_png.h"

namespace {

constexpr uint16_t kRow = 130;

// The wave as stated: single-precision a, b and phase, double-precision steps in between.
int waveRows(int column, int32_t frame) {
    const float a = (float)column / 280.0f;
    const float b = (float)((double)a * 6.28);
    const float phase = (float)((double)b + (double)frame / 15.0);
    return (int)(30.0f * arm_sin_f32(phase));
}

}  // namespace

class Scroller : public FrameTest {
protected:
    void SetUp() override {
        useFrame(280, 200, 0);
        videoInstance.current_frame = 0;
        fontInit(&font, font_blazingStar, 505, 17);
    }

    // Renders one frame into a cleared buffer.
    void frameOf(t_scrollerInstance* s) {
        memset(target(), 0, 280 * 200);
        scrollerRender(s, target(), 0, kRow);
    }

    // Screen column s shows column col of the glyph of code, lifted by the wave, and nothing else.
    void expectColumn(int s, char code, int col) {
        const int off = font.charOffset[code - 33];
        const int top = kRow + waveRows(s, videoInstance.current_frame) - 2;
        for (int y = 0; y < 200; y++) {
            const int r = y - top;
            const uint8_t want = (r >= 1 && r <= 15) ? (uint8_t)font_blazingStar[off + col + 505 * r] : 0;
            ASSERT_EQ(px(s, y), want) << "screen column " << s << ", row " << y;
        }
    }
    bool columnEmpty(int s) {
        for (int y = 0; y < 200; y++)
            if (px(s, y)) return false;
        return true;
    }
    int columnsDrawn() {
        int n = 0;
        for (int s = 0; s < 280; s++) n += !columnEmpty(s);
        return n;
    }

    t_fontInstance font{};
};

TEST_F(Scroller, InitSetsTheStartState) {
    t_scrollerInstance s;
    memset(&s, 0x5A, sizeof s);
    char text[] = "HELLO";
    scrollerInit(&s, &font, text);
    EXPECT_EQ(s.pixelPosition, 0u);
    EXPECT_EQ(s.textPosition, 0);
    EXPECT_EQ(s.currentFrac, 0);
    EXPECT_EQ(s.text, text);
    EXPECT_EQ(s.fontInstance, &font);
    EXPECT_EQ(s.textLen, 5u);
    EXPECT_EQ(s.currentStartPause, 280);
}

TEST_F(Scroller, EntersFromTheRightEdgeOneColumnPerFrame) {
    t_scrollerInstance s;
    scrollerInit(&s, &font, "HH");
    frameOf(&s);
    EXPECT_EQ(frame().countNot(0), 0u) << "frame 1";
    frameOf(&s);
    EXPECT_EQ(frame().countNot(0), 0u) << "frame 2";
    // Frame 3: the text's first column (the glyph's empty marker column) is in screen column 279.
    frameOf(&s);
    EXPECT_EQ(frame().countNot(0), 0u) << "frame 3";
    frameOf(&s);  // its column 1 now in 279
    expectColumn(279, 'H', 1);
    EXPECT_EQ(columnsDrawn(), 1);
    frameOf(&s);  // and then in 278
    expectColumn(278, 'H', 1);
    expectColumn(279, 'H', 2);
    EXPECT_EQ(s.currentStartPause, 275);
    EXPECT_EQ(s.pixelPosition, 0u);
}

TEST_F(Scroller, EntryEndsWithoutAJump) {
    t_scrollerInstance s;
    scrollerInit(&s, &font, "HH");
    for (int i = 0; i < 279; i++) frameOf(&s);
    // Last entry frame (pause 1): the text's column 1 in screen column 3.
    ASSERT_EQ(s.currentStartPause, 1);
    frameOf(&s);
    expectColumn(3, 'H', 1);
    EXPECT_TRUE(columnEmpty(1));
    ASSERT_EQ(s.currentStartPause, 0);
    // Entry over: column 0 would stand in screen column 1 and is not drawn; column 1 in 2.
    frameOf(&s);
    EXPECT_TRUE(columnEmpty(0));
    EXPECT_TRUE(columnEmpty(1));
    expectColumn(2, 'H', 1);
    EXPECT_EQ(s.pixelPosition, 1u);
    // One frame later column 1 stands in screen column 1.
    frameOf(&s);
    expectColumn(1, 'H', 1);
    expectColumn(2, 'H', 2);
    EXPECT_TRUE(columnEmpty(0));
}

TEST_F(Scroller, ASpaceIsNineEmptyColumnsAndAGlyphNine) {
    t_scrollerInstance s;
    scrollerInit(&s, &font, "H H");
    for (int i = 0; i < 200; i++) frameOf(&s);
    // Drawn with pause 81 (80 left now): text column i in screen column 82 + i.
    ASSERT_EQ(s.currentStartPause, 80);
    const int h1 = 82;
    for (int col = 1; col < 8; col++) expectColumn(h1 + col, 'H', col);
    for (int c = h1 + 8; c < h1 + 19; c++) EXPECT_TRUE(columnEmpty(c)) << c;  // gap, space, marker
    for (int col = 1; col < 8; col++) expectColumn(h1 + 18 + col, 'H', col);
    EXPECT_TRUE(columnEmpty(h1 + 26));
    EXPECT_EQ(columnsDrawn(), 14);
}

TEST_F(Scroller, WaveOffsetsAtAQuarterAndHalfOfTheWidth) {
    EXPECT_EQ(waveRows(70, 0), 29);
    EXPECT_EQ(waveRows(140, 0), 0);
    // Put the glyph column 3 of an 'H' into screen columns 70 and 140 and find its rows there.
    for (int column : {70, 140}) {
        t_scrollerInstance s;
        scrollerInit(&s, &font, "H");
        // The n-th frame is drawn with pause q = 281 - n, which puts text column i at q + 1 + i.
        const int frames = 281 - (column - 4);
        for (int i = 0; i < frames; i++) frameOf(&s);
        ASSERT_EQ(s.currentStartPause, column - 5);
        expectColumn(column, 'H', 3);
        // The glyph's top drawn row (strip row 1) lands on screen row y + w - 1.
        int top = -1;
        for (int y = 0; y < 200 && top < 0; y++)
            if (px(column, y)) top = y;
        int firstInk = 1;
        while (!font_blazingStar[font.charOffset['H' - 33] + 3 + 505 * firstInk]) firstInk++;
        EXPECT_EQ(top - (firstInk - 1), kRow + (column == 70 ? 29 : 0) - 1) << "column " << column;
    }
}

TEST_F(Scroller, TheWaveTravelsWithTheFrameCounter) {
    t_scrollerInstance s;
    scrollerInit(&s, &font, "HHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHH");
    for (int i = 0; i < 400; i++) frameOf(&s);
    ASSERT_EQ(s.currentStartPause, 0);
    videoInstance.current_frame = 1234;
    // The pixelPosition'th column of the text stands in screen column 1.
    const t_scrollerInstance before = s;
    frameOf(&s);
    const int textColumn = (int)before.pixelPosition;  // every 'H' is 9 columns wide
    for (int sc = 10; sc < 270; sc += 37) {
        const int i = textColumn + sc - 1;
        if (i % 9 == 0 || i % 9 == 8) continue;  // empty columns
        expectColumn(sc, 'H', i % 9);
    }
}

TEST_F(Scroller, RestartsAfterTheTextAndEntersAgain) {
    t_scrollerInstance s;
    scrollerInit(&s, &font, "HI");
    for (int i = 0; i < 280; i++) frameOf(&s);
    // Two glyphs of 9 columns and the terminating NUL's 9: 27 columns, then the restart.
    for (int i = 0; i < 26; i++) {
        frameOf(&s);
        ASSERT_EQ(s.currentStartPause, 0) << i;
        ASSERT_EQ(s.pixelPosition, (uint32_t)i + 1);
    }
    EXPECT_EQ(s.textPosition, 2);
    EXPECT_EQ(s.currentFrac, 8);
    frameOf(&s);
    EXPECT_EQ(s.pixelPosition, 0u);
    EXPECT_EQ(s.textPosition, 0);
    EXPECT_EQ(s.currentFrac, 0);
    EXPECT_EQ(s.currentStartPause, 280);
    frameOf(&s);
    frameOf(&s);
    EXPECT_EQ(frame().countNot(0), 0u);
    frameOf(&s);
    frameOf(&s);
    expectColumn(279, 'H', 1);
}

TEST_F(Scroller, AnUnrenderedScrollerKeepsItsPlace) {
    t_scrollerInstance steady, paused;
    scrollerInit(&steady, &font, "PAUSE HERE");
    scrollerInit(&paused, &font, "PAUSE HERE");
    for (int i = 0; i < 330; i++) {
        videoInstance.current_frame = i;
        frameOf(&steady);
        videoInstance.current_frame = i * 3 + 7;  // frames go by without this scroller
        frameOf(&paused);
    }
    EXPECT_EQ(paused.pixelPosition, steady.pixelPosition);
    EXPECT_EQ(paused.textPosition, steady.textPosition);
    EXPECT_EQ(paused.currentFrac, steady.currentFrac);
    EXPECT_EQ(paused.currentStartPause, steady.currentStartPause);
    EXPECT_EQ(paused.pixelPosition, 50u);
}

TEST_F(Scroller, AWholeCycleStaysInItsRowBand) {
    // Rows y - 31 to y + charHeight + 27 hold everything, whatever the frame counter.
    const char* text = "THE SINE SCROLLER WAVES ITS TEXT ACROSS THE SCREEN, 0123456789!";
    t_scrollerInstance s;
    scrollerInit(&s, &font, text);
    const int frames = 280 + 9 * (int)strlen(text) + 9;
    std::vector<uint8_t> snapshot;
    for (int i = 0; i < frames; i++) {
        videoInstance.current_frame = i;
        frameOf(&s);
        for (int y = 0; y < 200; y++) {
            if (y >= kRow - 31 && y <= kRow + 16 + 27) continue;
            for (int x = 0; x < 280; x++) ASSERT_EQ(px(x, y), 0) << "frame " << i << " at " << x << "," << y;
        }
        if (i == 420) snapshot.assign(target(), target() + 280 * 200);
    }
    EXPECT_EQ(s.currentStartPause, 280);  // restarted at the end of the cycle
    EXPECT_TRUE(savePixelPng(DEMO_ARTIFACTS "/scroller_frame.png", snapshot.data(), 280, 200, 280, 2));
}
