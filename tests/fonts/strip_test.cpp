// The two font strips: marker rows, glyph widths, empty glyphs and the white border.
#include <gtest/gtest.h>

#include <vector>

#include "fonts/font_strips.h"
#include "pixel_png.h"

namespace {

// A read-only view of a strip stored row by row. Row 0 is the marker row, where 255 marks the
// first column of a glyph.
struct StripView {
    const uint8_t* bytes;
    int width, height;
    uint8_t at(int x, int y) const { return bytes[x + y * width]; }
    std::vector<int> markers() const {
        std::vector<int> m;
        for (int x = 0; x < width; x++)
            if (at(x, 0) == 255) m.push_back(x);
        return m;
    }
    // Non-zero pixels of glyph rows 1 .. height - 1 in columns [x0, x1).
    int ink(int x0, int x1) const {
        int n = 0;
        for (int y = 1; y < height; y++)
            for (int x = x0; x < x1; x++) n += at(x, y) != 0;
        return n;
    }
};

// Same dimensions as the fonts' fontInit calls.
const StripView xenon{(const uint8_t*)font_xenon2, 663, 23};
const StripView blazing{(const uint8_t*)font_blazingStar, 505, 17};

// Widths of codes 33 .. 96 as the Xenon font defines them.
std::vector<int> xenonWidths() {
    // One entry per code from 33 to 96. Codes not set below keep width 2; these are the empty
    // glyphs.
    std::vector<int> w(64, 2);
    auto set = [&](int code, int width) { w[code - 33] = width; };
    set('.', 8);
    set('0', 16);
    set('1', 14);
    for (int c = '2'; c <= '9'; c++) set(c, 16);
    set(':', 8);
    set('<', 17);
    set('>', 17);
    for (int c = 'A'; c <= 'Z'; c++) set(c, 16);
    set('I', 8);
    set('M', 17);
    set('W', 17);
    set('[', 3);
    // Codes 92 to 96 are one column each and lie inside the white border at the strip's right end.
    for (int c = 92; c <= 96; c++) set(c, 1);
    return w;
}

}  // namespace

TEST(FontStrips, SizesIncludeTheFinalZeroByte) {
    // 663 * 23 = 15249 pixel bytes, plus one final zero byte, gives 15250. Likewise, 505 * 17 =
    // 8585, plus one, gives 8586.
    EXPECT_EQ(sizeof(font_xenon2), 15250u);
    EXPECT_EQ(sizeof(font_blazingStar), 8586u);
    EXPECT_EQ(font_xenon2[15249], 0);
    EXPECT_EQ(font_blazingStar[8585], 0);
}

TEST(FontStrips, XenonMarkersWidthsEmptyGlyphsAndBorder) {
    const std::vector<int> widths = xenonWidths();
    std::vector<int> want;
    int x = 0;
    // Marker positions are running sums of the widths. The sum must end at 662, where the 65th
    // marker stands.
    for (int w : widths) {
        want.push_back(x);
        x += w;
    }
    want.push_back(x);  // the 65th marker closes code 96
    ASSERT_EQ(x, 662);
    const std::vector<int> markers = xenon.markers();
    EXPECT_EQ(markers, want);
    // The marker row may hold only 0 or 255.
    for (int x0 = 0; x0 < 663; x0++) {
        const uint8_t m = xenon.at(x0, 0);
        EXPECT_TRUE(m == 0 || m == 255) << "marker row column " << x0;
    }

    for (int k = 0; k < 64; k++) {
        const int code = 33 + k, start = want[k], w = widths[k];
        if (code >= 92) continue;  // the border, below
        // Each glyph's marker column is background in the glyph rows.
        EXPECT_EQ(xenon.ink(start, start + 1), 0) << "code " << code;
        // The drawn range '0' to ':' covers the ten digits and the colon.
        const bool drawn = (code >= '0' && code <= ':') || code == '.' || code == '<' || code == '>' ||
                           (code >= 'A' && code <= 'Z');
        if (drawn) {
            // Large: a capital or digit spans most of the 21 drawn rows and uses several colours.
            int top = 99, bottom = -1;
            std::vector<bool> seen(256, false);
            int colours = 0;
            for (int y = 1; y < 23; y++)
                for (int i = 0; i < w; i++) {
                    const uint8_t v = xenon.at(start + i, y);
                    if (v == 0) continue;
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                    if (!seen[v]) colours++;
                    seen[v] = true;
                }
            EXPECT_GT(xenon.ink(start, start + w), 0) << "code " << code;
            // Small glyphs are exempt from the size and colour checks.
            if (code != '.' && code != ':' && code != '<' && code != '>') {
                EXPECT_LE(top, 2) << "code " << code;
                EXPECT_GE(bottom, 20) << "code " << code;
                EXPECT_GE(colours, 6) << "code " << code;
            }
            // fontRenderChar copies only rows 1 to 21, so ink in row 22 would never show.
            EXPECT_LE(bottom, 21) << "code " << code << " reaches the row that is never drawn";
        } else {
            EXPECT_EQ(xenon.ink(start, start + w), 0) << "code " << code << " should be empty";
        }
    }
    // The six rightmost columns: 255 from top to bottom.
    for (int c = 657; c < 663; c++)
        for (int y = 0; y < 23; y++) EXPECT_EQ(xenon.at(c, y), 255) << c << "," << y;
}

// Row 16 is never drawn (rows 1 to 15 are), so it must be all zero.
TEST(FontStrips, BlazingStarMarkersEveryEightColumnsAndBackgroundLastRow) {
    std::vector<int> want;
    for (int k = 0; k < 63; k++) want.push_back(8 * k);
    EXPECT_EQ(blazing.markers(), want);
    for (int x = 0; x < 505; x++) {
        EXPECT_EQ(blazing.at(x, 16), 0) << "row 16, column " << x;
        const uint8_t m = blazing.at(x, 0);
        EXPECT_TRUE(m == 0 || m == 255) << "marker row column " << x;
    }
    for (int k = 0; k < 63; k++) {
        const int code = 33 + k;
        EXPECT_EQ(blazing.ink(8 * k, 8 * k + 1), 0) << "code " << code << " marker column";
        // Code 95, '_', is exempt; every other glyph needs at least 4 inked pixels.
        if (code < 95) {
            EXPECT_GE(blazing.ink(8 * k + 1, 8 * k + 8), 4) << "code " << code;
        }
    }
    // Capitals: about ten rows tall, within the fifteen drawn rows.
    for (int code = 'A'; code <= 'Z'; code++) {
        const int start = 8 * (code - 33);
        int top = 99, bottom = -1;
        for (int y = 1; y < 17; y++)
            for (int i = 1; i < 8; i++)
                if (blazing.at(start + i, y)) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        EXPECT_GE(bottom - top + 1, 9) << (char)code;
        EXPECT_LE(bottom, 15) << (char)code;
    }
}

TEST(FontStrips, SavedAsPictures) {
    EXPECT_TRUE(savePixelPng(DEMO_ARTIFACTS "/font_xenon2.png", xenon.bytes, 663, 23, 663, 3));
    EXPECT_TRUE(savePixelPng(DEMO_ARTIFACTS "/font_blazingStar.png", blazing.bytes, 505, 17, 505, 3));
}
