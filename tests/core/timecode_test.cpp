// The timecode line at the bottom of every graphics frame, checked against the font bitmap.
#include <cstring>
#include <string>

#include "font_glyphs.h"
#include "images/images.h"
#include "show_fixture.h"

namespace {

// The line's text for a timecode: "m", two smileys (code 1), "valix", the vertical bar
// (code 0xB3), then minutes, two-digit seconds and frames.
std::string expectedText(int min, int sec, int frame) {
    char digits[32];
    std::snprintf(digits, sizeof digits, "%d:%02d.%02d", min, sec, frame);
    return std::string("m\x01\x01valix\xB3") + digits;
}

class Timecode : public ShowFixture {
protected:
    // The pass after the frame interrupt draws the timecode the test sets here.
    void passWithTimecode(uint32_t showTime, uint8_t min, uint8_t sec, uint8_t frame) {
        aimShowTime(showTime);
        videoInstance.tc_min = min;
        videoInstance.tc_sec = sec;
        videoInstance.tc_frame = frame;
        runPass();
    }
    void expectLine(const std::string& text) {
        const uint8_t* buf = drawn();
        const int resx = videoInstance.resx, top = videoInstance.resy - 16;
        for (size_t i = 0; i < text.size(); ++i)
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 8; ++x) {
                    const int px = 1 + int(i) * 8 + x;
                    ASSERT_EQ(buf[size_t(top + y) * size_t(resx) + size_t(px)], glyphPixel(uint8_t(text[i]), x, y))
                        << "character " << i << " pixel " << x << "," << y;
                }
    }
};

}  // namespace

TEST_F(Timecode, TextAndPixelsForTheTimecodesOfTheTable) {
    const struct {
        uint8_t min, sec, frame;
    } cases[] = {{0, 0, 0}, {0, 0, 60}, {1, 5, 7}, {123, 59, 3}, {255, 60, 60}};
    for (const auto& c : cases) {
        SCOPED_TRACE(expectedText(c.min, c.sec, c.frame));
        passWithTimecode(1000, c.min, c.sec, c.frame);
        expectLine(expectedText(c.min, c.sec, c.frame));
    }
    // Three-digit minutes make the line two characters (16 pixels) longer than one digit.
    EXPECT_EQ(expectedText(123, 0, 0).size(), expectedText(1, 0, 0).size() + 2);
    EXPECT_EQ(expectedText(0, 0, 0).size(), 16u);
}

TEST_F(Timecode, DrawnWhiteOnBlackInTheBlackAndWhiteTitleFrame) {
    passWithTimecode(76000, 1, 16, 30);
    ASSERT_EQ(videoInstance.switchToBwAtLineSize, 1);
    expectLine(expectedText(1, 16, 30));
    // Elsewhere the frame is the title picture.
    const uint8_t* buf = drawn();
    for (size_t i = 0; i < 56000; ++i) {
        const size_t x = i % 280, y = i / 280;
        if (y >= 184 && x >= 1 && x < 1 + 8 * 17) continue;
        ASSERT_EQ(buf[i], uint8_t(img280x200_title_bw[i])) << "pixel " << x << "," << y;
    }
}

TEST_F(Timecode, NotDrawnInTheTextMode) {
    // Past the timeline nothing else draws: in the text mode nothing may touch the frame memory
    // beyond the two text line buffers.
    passAt(140000);
    videoMode(VT40x30);
    const size_t lineBuffers = 2 * 5120;
    std::memset(vram + lineBuffers, 0x5A, sizeof vram - lineBuffers);
    board.runFor(5 * sim::kFrameCycles);
    for (size_t i = lineBuffers; i < sizeof vram; ++i) ASSERT_EQ(vram[i], 0x5A) << "frame memory byte " << i;
}
