// The intro.
#include "scenes/introScene.h"

#include "effects/simple.h"
#include "images/images.h"
#include "main.h"
#include "video/video.h"

// When this is 0, the next draw reruns the set-up, which also sets the clock back to 0.
uint8_t sceneIntroInited;
// This is a uint16, so it wraps to 0 after 65535 ms of intro time.
uint16_t sceneIntroClock;

namespace {

// One text of a card, drawn from x = 10.
struct IntroText {
    t_fontInstance* font;
    const char* text;
    uint16_t y;
};

// A card from first to last ms of intro clock (inclusive); a black frame has no texts.
struct IntroCard {
    // Both bounds are inclusive, so a card lasts last - first + 1 ms.
    uint16_t first;
    uint16_t last;
    uint8_t textCount;
    IntroText texts[3];
};

// Checked before the cards, so from 17000 ms on only the picture is shown.
constexpr uint16_t kTitleFrom = 17000;  // the title picture from here on
constexpr uint16_t kTextX = 10;

// The ranges run in ascending order and join without gaps from 0 to 16999. Each blank card in
// between lasts 500 ms.
const IntroCard kCards[] = {
    {0, 3999, 2, {{&fontInstanceXenon, "MORVALIX", 130}, {&fontInstanceBlazingStar, "PROUDLY PRESENTS", 160}}},
    {4000, 4499, 0, {}},
    {4500, 6499, 3,
     {{&fontInstanceBlazingStar, "AS SPECIFCALLY", 105},
      {&fontInstanceXenon, "REQUESTED BY", 130},
      {&fontInstanceBlazingStar, "THE FILMING CREW ON FRIDAY", 160}}},
    {6500, 6999, 0, {}},
    {7000, 8999, 1, {{&fontInstanceBlazingStar, "(YOU KNOW WHO YOU ARE...)", 160}}},
    {9000, 9499, 0, {}},
    {9500, 11499, 3,
     {{&fontInstanceBlazingStar, "A SHORT,", 105},
      {&fontInstanceXenon, "HALF ARSED", 130},
      {&fontInstanceBlazingStar, "PURE-PARTY-PRODUCTION", 160}}},
    {11500, 11999, 0, {}},
    {12000, 13999, 2, {{&fontInstanceBlazingStar, "PRESENTED AT", 135}, {&fontInstanceXenon, "KALMERON 2015", 160}}},
    {14000, 14499, 0, {}},
    {14500, 16499, 1, {{&fontInstanceXenon, "APTLY NAMED...", 160}}},
    {16500, 16999, 0, {}},
};

}  // namespace

void sceneIntroInit(void) {
    videoMode(V280x200x8VD);
    sceneIntroInited = 1;
    sceneIntroClock = 0;
    videoInstance.switchToBwAtLine[0] = 0;
    videoInstance.switchToColorAtLine[0] = 0;
    videoInstance.switchToColorAtLineSize = 1;
    videoInstance.switchToBwAtLineSize = 0;
}

void sceneIntroUninit(void) {
    sceneIntroInited = 0;
}

void sceneIntroDraw(uint16_t timeGone) {
    if (sceneIntroInited == 0) sceneIntroInit();
    // The clock advances before the lookup, so a frame shows the card for the time that includes
    // its own timeGone.
    sceneIntroClock = (uint16_t)(sceneIntroClock + timeGone);
    blankScreenColor(videoInstance.vramTarget, 0);
    if (sceneIntroClock >= kTitleFrom) {
        videoInstance.switchToColorAtLineSize = 0;
        videoInstance.switchToBwAtLine[0] = 0;
        videoInstance.switchToBwAtLineSize = 1;
        showImage(videoInstance.vramTarget, img280x200_title_bw);
        return;
    }
    // Example: at clock 4200 the range 4000..4499 matches, no text is drawn, and the frame stays
    // black.
    for (const IntroCard& card : kCards) {
        if (sceneIntroClock < card.first || sceneIntroClock > card.last) continue;
        for (uint8_t i = 0; i < card.textCount; i++)
            fontRenderText(card.texts[i].font, videoInstance.vramTarget, card.texts[i].text, kTextX,
                           card.texts[i].y);
        return;
    }
}
