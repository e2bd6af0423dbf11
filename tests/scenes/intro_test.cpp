// The intro: its set-up on the first frame, the timed cards and the title picture, as drawn
// and as the monitor shows them.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "../video/video_fixture.h"
#include "fonts/font_strips.h"
#include "images/images.h"
#include "main.h"
#include "scenes/introScene.h"

namespace {

using Monitor = sim::Monitor;
// Picture width and height of the 280 x 200 mode, used for every buffer in this file.
constexpr int kW = 280, kH = 200;

// A font strip read straight from its bytes: row 0 marks each glyph's first column with 255.
struct Strip {
    // Row-major bytes, width bytes per row, with height rows.
    const char* data;
    int width, height;
    // The columns of row 0 that hold 255, in order; marker k is where the glyph for character 33 +
    // k begins.
    std::vector<int> markers;

    // Only row 0 is scanned, so the markers come out in ascending column order.
    Strip(const char* d, int w, int h) : data(d), width(w), height(h) {
        for (int x = 0; x < w; x++)
            if (uint8_t(d[x]) == 255) markers.push_back(x);
    }
    uint8_t at(int x, int y) const { return uint8_t(data[x + y * width]); }
    // Columns a character advances: 16 for a space, else its glyph's width.
    int advance(char c) const {
        if (c == ' ') return 16;
        // The glyph index counts from '!' (code 33). The advance is the gap to the next marker:
        // '!' advances markers[1] - markers[0]. The last glyph has no following marker and
        // advances 0.
        const size_t k = size_t(c - 33);
        return k + 1 < markers.size() ? markers[k + 1] - markers[k] : 0;
    }
    int textWidth(const char* text) const {
        int w = 0;
        // The sum of the advances, with each space counting 16 columns.
        for (; *text; text++) w += advance(*text);
        return w;
    }
};

const Strip& xenon() {
    // Built once, on the first call, with the same 663 x 23 size that SetUp passes to fontInit.
    static const Strip s(font_xenon2, 663, 23);
    return s;
}
const Strip& blazing() {
    static const Strip s(font_blazingStar, 505, 17);
    return s;
}

struct Text {
    // A getter, called whenever a text is measured or drawn.
    const Strip& (*font)();
    const char* text;
    // The top row of the text; its lettering covers rows y + 1 to y + height - 2.
    int y;
};

struct Card {
    const char* name;
    int first, last;  // intro clock, inclusive
    // Empty for the black cards.
    std::vector<Text> texts;
};

const std::vector<Card>& cards() {
    // The cards are in clock order and leave no gaps: each text card is followed by a 500 ms black
    // card, and the last one ends at 16999, just before the title picture.
    static const std::vector<Card> table = {
        {"presents", 0, 3999, {{xenon, "MORVALIX", 130}, {blazing, "PROUDLY PRESENTS", 160}}},
        {"black1", 4000, 4499, {}},
        {"requested", 4500, 6499,
         {{blazing, "AS SPECIFCALLY", 105}, {xenon, "REQUESTED BY", 130}, {blazing, "THE FILMING CREW ON FRIDAY", 160}}},
        {"black2", 6500, 6999, {}},
        {"you_know", 7000, 8999, {{blazing, "(YOU KNOW WHO YOU ARE...)", 160}}},
        {"black3", 9000, 9499, {}},
        {"half_arsed", 9500, 11499,
         {{blazing, "A SHORT,", 105}, {xenon, "HALF ARSED", 130}, {blazing, "PURE-PARTY-PRODUCTION", 160}}},
        {"black4", 11500, 11999, {}},
        {"presented_at", 12000, 13999, {{blazing, "PRESENTED AT", 135}, {xenon, "KALMERON 2015", 160}}},
        {"black5", 14000, 14499, {}},
        {"aptly_named", 14500, 16499, {{xenon, "APTLY NAMED...", 160}}},
        {"black6", 16500, 16999, {}},
    };
    return table;
}

// The card as the strips give it: each glyph's rows 1 .. height - 2 copied opaque from
// x = 10 onwards, everything else black.
std::vector<uint8_t> expectedCard(const Card& card) {
    std::vector<uint8_t> picture(kW * kH, 0);
    for (const Text& t : card.texts) {
        const Strip& s = t.font();
        // Every text starts at column 10, the same start EveryTextEndsLeftOfColumn280 assumes.
        int x = 10;
        for (const char* c = t.text; *c; c++) {
            const int w = s.advance(*c);
            if (*c != ' ') {
                // Spaces never reach this lookup, because they only advance.
                const int column = s.markers[size_t(*c - 33)];
                // Row 0 holds the markers and the bottom row is left out, so height - 2 rows are
                // copied for each glyph.
                for (int r = 1; r <= s.height - 2; r++)
                    for (int i = 0; i < w; i++) picture[(x + i) + (t.y + r) * kW] = s.at(column + i, r);
            }
            // A space moves on 16 columns and draws nothing.
            x += w;
        }
    }
    return picture;
}

// A 280 x 200 picture read back from the monitor: row y on lines 2y and 2y + 1.
std::vector<uint8_t> monitorPicture(const Monitor::Frame& f, bool* rowsDoubled, bool* allBw, bool* noneBw) {
    // The monitor column where picture column 0 falls.
    const int column = Monitor::columnAt(1213);
    std::vector<uint8_t> picture(kW * kH);
    *rowsDoubled = *allBw = *noneBw = true;
    for (int y = 0; y < kH; y++)
        for (int x = 0; x < kW; x++) {
            // Only the even line is read; the odd line below it is compared with it to test row
            // doubling.
            picture[x + y * kW] = f.at(column + x, 2 * y);
            if (f.at(column + x, 2 * y + 1) != picture[x + y * kW]) *rowsDoubled = false;
            // Both lines of each row count toward the black-and-white flags.
            for (int line : {2 * y, 2 * y + 1}) {
                if (f.bwAt(column + x, line))
                    *noneBw = false;
                else
                    *allBw = false;
            }
        }
    return picture;
}

std::vector<uint8_t> renderBuffer() {
    // A copy of the first kW * kH bytes, so later frames cannot change the picture being compared.
    return std::vector<uint8_t>(videoInstance.vramTarget, videoInstance.vramTarget + kW * kH);
}

// Describes the first difference of two pictures, or returns "" when they are equal.
std::string firstDifference(const std::vector<uint8_t>& got, const std::vector<uint8_t>& want) {
    // The flat index is split back into column and row, so index 561 is reported as pixel 1,2.
    for (int i = 0; i < kW * kH; i++)
        if (got[i] != want[i])
            return "pixel " + std::to_string(i % kW) + "," + std::to_string(i / kW) + " is " +
                   std::to_string(got[i]) + ", want " + std::to_string(want[i]);
    return "";
}

}  // namespace

class IntroScene : public VideoFixture {
protected:
    void SetUp() override {
        VideoFixture::SetUp();
        // The fonts are set up before the scene is uninitialised and the clock zeroed, so every
        // test's first draw runs the scene's set-up from a known state.
        fontInit(&fontInstanceXenon, font_xenon2, 663, 23);
        fontInit(&fontInstanceBlazingStar, font_blazingStar, 505, 17);
        sceneIntroUninit();
        sceneIntroClock = 0;
    }

    // Draws the intro frame that brings the clock to `clock`.
    void drawAt(uint16_t clock) {
        // A failed ASSERT here returns only from this helper, so callers must pass clocks in
        // rising order.
        ASSERT_GE(clock, sceneIntroClock);
        // The gap is at most the clock itself, so it fits in 16 bits.
        sceneIntroDraw(uint16_t(clock - sceneIntroClock));
        ASSERT_EQ(sceneIntroClock, clock);
    }

    // Shows the drawn frame on the monitor and returns what the monitor saw.
    const Monitor::Frame& showOnMonitor(const std::string& name) {
        videoFlip();
        // The monitor runs two frames after the flip, and the last one is saved under an "intro_"
        // name.
        runFrames(2);
        save(lastFrame(), "intro_" + name);
        return lastFrame();
    }

    void colourWholeFrame() {
        videoInstance.switchToColorAtLine[0] = 0;
        videoInstance.switchToBwAtLine[0] = 0;
        videoInstance.switchToBwAtLineSize = 0;
        videoInstance.switchToColorAtLineSize = 1;
    }
};

TEST_F(IntroScene, EveryTextEndsLeftOfColumn280) {
    for (const Card& card : cards())
        for (const Text& t : card.texts) {
            const int end = 10 + t.font().textWidth(t.text);
            EXPECT_LT(end, 280) << t.text;
            // A total width above 4 columns per character on average rules out glyphs that advance
            // 0.
            EXPECT_GT(end, 10 + 8 * int(strlen(t.text)) / 2) << t.text << ": every glyph has a width";
        }
}

TEST_F(IntroScene, FirstFrameSelectsTheModeStartsTheClockAndShowsTheFirstCard) {
    EXPECT_EQ(videoInstance.mode, UNINITIALIZED);
    // Stale values here show that the first frame overwrites the clock and both switch lists.
    sceneIntroClock = 1234;
    videoInstance.switchToColorAtLine[0] = 9;
    videoInstance.switchToBwAtLine[0] = 9;
    videoInstance.switchToColorAtLineSize = 4;
    videoInstance.switchToBwAtLineSize = 4;
    sceneIntroDraw(16);
    EXPECT_EQ(videoInstance.mode, V280x200x8VD);
    EXPECT_EQ(sceneIntroInited, 1);
    EXPECT_EQ(sceneIntroClock, 16) << "the set-up zeroes the clock, then the frame's time counts";
    EXPECT_EQ(videoInstance.switchToColorAtLine[0], 0);
    EXPECT_EQ(videoInstance.switchToBwAtLine[0], 0);
    EXPECT_EQ(videoInstance.switchToColorAtLineSize, 1);
    EXPECT_EQ(videoInstance.switchToBwAtLineSize, 0);
    EXPECT_EQ(firstDifference(renderBuffer(), expectedCard(cards()[0])), "");

    const Monitor::Frame& f = showOnMonitor("first_frame");
    bool doubled, allBw, noneBw;
    const std::vector<uint8_t> seen = monitorPicture(f, &doubled, &allBw, &noneBw);
    EXPECT_TRUE(doubled);
    EXPECT_TRUE(noneBw) << "the cards are in colour";
    EXPECT_EQ(firstDifference(seen, expectedCard(cards()[0])), "");

    // A second frame adds its 17 ms to the 16 and runs no set-up again.
    sceneIntroDraw(17);
    EXPECT_EQ(sceneIntroClock, 33) << "no second set-up";
}

TEST_F(IntroScene, EachCardStandsFromItsFirstToItsLastMillisecond) {
    // A zero-length frame runs the set-up with the clock still at 0.
    drawAt(0);
    for (const Card& card : cards()) {
        // The first and last millisecond of each card, taken in rising order across the whole
        // table.
        for (int clock : {card.first, card.last}) {
            SCOPED_TRACE(std::string(card.name) + " at " + std::to_string(clock));
            drawAt(uint16_t(clock));
            EXPECT_EQ(firstDifference(renderBuffer(), expectedCard(card)), "");
            EXPECT_EQ(videoInstance.switchToBwAtLineSize, 0);
            EXPECT_EQ(videoInstance.switchToColorAtLineSize, 1);
        }
    }
    // 17000 ms is the first frame of the title picture.
    drawAt(17000);
    EXPECT_EQ(firstDifference(renderBuffer(), std::vector<uint8_t>(img280x200_title_bw, img280x200_title_bw + kW * kH)),
              "");
}

TEST_F(IntroScene, NamedEdgesOfTheTimeline) {
    struct Case {
        uint16_t clock;
        size_t card;
    };
    // Each side of the first two card edges, plus the last black millisecond before the title.
    const Case cases[] = {{3999, 0}, {4000, 1}, {4500, 2}, {16999, 11}};
    drawAt(0);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.clock);
        drawAt(k.clock);
        EXPECT_EQ(firstDifference(renderBuffer(), expectedCard(cards()[k.card])), "");
    }
    EXPECT_EQ(videoInstance.switchToColorAtLineSize, 1) << "16999 is still a colour frame";
    EXPECT_EQ(videoInstance.switchToBwAtLineSize, 0);
}

TEST_F(IntroScene, EveryCardOnTheMonitor) {
    drawAt(0);
    for (const Card& card : cards()) {
        // Black cards have nothing to check on the monitor.
        if (card.texts.empty()) continue;
        SCOPED_TRACE(card.name);
        drawAt(uint16_t(card.first));
        const Monitor::Frame& f = showOnMonitor(card.name);
        bool doubled, allBw, noneBw;
        const std::vector<uint8_t> seen = monitorPicture(f, &doubled, &allBw, &noneBw);
        EXPECT_TRUE(doubled);
        EXPECT_TRUE(noneBw);
        const std::vector<uint8_t> want = expectedCard(card);
        EXPECT_EQ(firstDifference(seen, want), "");
        // Each text's band of rows holds its lettering, and nothing lies outside the bands.
        for (const Text& t : card.texts) {
            int lit = 0, right = 0;
            // Rows t.y + 1 to t.y + height - 2, the same band that expectedCard fills.
            for (int y = t.y + 1; y <= t.y + t.font().height - 2; y++)
                for (int x = 0; x < kW; x++)
                    if (seen[x + y * kW] != 0) {
                        lit++;
                        right = x;
                    }
            EXPECT_GT(lit, 20) << t.text;
            // The rightmost lit column must lie left of where the text's advances end.
            EXPECT_LT(right, 10 + t.font().textWidth(t.text)) << t.text;
        }
        for (int y = 0; y < kH; y++) {
            bool inBand = false;
            // The band condition matches the rows that expectedCard writes for each text.
            for (const Text& t : card.texts) inBand |= y > t.y && y <= t.y + t.font().height - 2;
            if (inBand) continue;
            for (int x = 0; x < kW; x++) ASSERT_EQ(seen[x + y * kW], 0) << "row " << y << " column " << x;
        }
        for (int y = 0; y < kH; y++)
            for (int x = 0; x < 10; x++) ASSERT_EQ(seen[x + y * kW], 0) << "left of the texts: " << x << "," << y;
        // One millisecond after a text card's last one, the following black card is showing.
        drawAt(uint16_t(card.last + 1));
        const std::vector<uint8_t> black(kW * kH, 0);
        EXPECT_EQ(firstDifference(renderBuffer(), black), "") << "a black frame follows";
    }
}

TEST_F(IntroScene, TitlePictureInBlackAndWhiteFrom17000) {
    drawAt(0);
    drawAt(16999);
    const std::vector<uint8_t> title(img280x200_title_bw, img280x200_title_bw + kW * kH);
    for (uint16_t clock : {17000, 17016, 18500, 19999}) {
        SCOPED_TRACE(clock);
        colourWholeFrame();  // as the frame loop sets the lists before each scene
        videoInstance.switchToBwAtLine[0] = 33;
        drawAt(clock);
        EXPECT_EQ(videoInstance.switchToColorAtLineSize, 0);
        EXPECT_EQ(videoInstance.switchToBwAtLineSize, 1);
        EXPECT_EQ(videoInstance.switchToBwAtLine[0], 0);
        EXPECT_EQ(firstDifference(renderBuffer(), title), "");
    }
    const Monitor::Frame& f = showOnMonitor("title");
    bool doubled, allBw, noneBw;
    const std::vector<uint8_t> seen = monitorPicture(f, &doubled, &allBw, &noneBw);
    EXPECT_TRUE(doubled);
    EXPECT_TRUE(allBw) << "the whole picture in black-and-white";
    EXPECT_EQ(firstDifference(seen, title), "");
}

TEST_F(IntroScene, NoFrameBefore17000ChangesTheSwitchLists) {
    drawAt(0);
    videoInstance.switchToColorAtLine[0] = 11;
    videoInstance.switchToColorAtLine[1] = 12;
    videoInstance.switchToBwAtLine[0] = 13;
    videoInstance.switchToColorAtLineSize = 2;
    videoInstance.switchToBwAtLineSize = 1;
    // The whole lists, up to their capacity, are copied so that any write to any entry is caught.
    uint16_t bw[kVideoSwitchListMax], colour[kVideoSwitchListMax];
    memcpy(bw, videoInstance.switchToBwAtLine, sizeof bw);
    memcpy(colour, videoInstance.switchToColorAtLine, sizeof colour);
    // Frames of 17 ms run from 0 to 16983, then 16999 below, all before the title.
    for (int clock = 0; clock <= 16999; clock += 17) {
        drawAt(uint16_t(clock));
        ASSERT_EQ(memcmp(bw, videoInstance.switchToBwAtLine, sizeof bw), 0) << clock;
        ASSERT_EQ(memcmp(colour, videoInstance.switchToColorAtLine, sizeof colour), 0) << clock;
        ASSERT_EQ(videoInstance.switchToColorAtLineSize, 2) << clock;
        ASSERT_EQ(videoInstance.switchToBwAtLineSize, 1) << clock;
    }
    drawAt(16999);
    EXPECT_EQ(videoInstance.switchToColorAtLineSize, 2);
    drawAt(17000);
    EXPECT_EQ(videoInstance.switchToColorAtLineSize, 0);
    EXPECT_EQ(videoInstance.switchToBwAtLineSize, 1);
}

TEST_F(IntroScene, UninitSetsTheSceneUpAgainOnTheNextFrame) {
    drawAt(0);
    drawAt(5000);
    // Uninitialising mid-intro leaves the next draw to run the set-up again.
    sceneIntroUninit();
    EXPECT_EQ(sceneIntroInited, 0);
    // A stale list size shows that the set-up writes the colour list again.
    videoInstance.switchToColorAtLineSize = 5;
    sceneIntroDraw(20);
    EXPECT_EQ(sceneIntroInited, 1);
    EXPECT_EQ(sceneIntroClock, 20) << "the clock starts again";
    EXPECT_EQ(videoInstance.switchToColorAtLineSize, 1);
    EXPECT_EQ(firstDifference(renderBuffer(), expectedCard(cards()[0])), "");
}
