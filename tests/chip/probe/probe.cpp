// A second image for the checks of the chip image: the video and keyboard start-up of the
// show, then every video mode in turn for kFramesPerMode frames, the graphics modes with
// the test picture and the text mode with a line of text, ending in the text mode as a
// console that shows each keystroke typed.
#include <string.h>

#include "effects/tests.h"
#include "effects/texttools.h"
#include "keyboard/keyboard.h"
#include "keyboard/keyboard_parser.h"
#include "video/video.h"

namespace {

constexpr int kFramesPerMode = 30;
constexpr e_videoMode kModes[] = {V280x200x8D, V280x200x8VD, V320x240x8, V320x240x8V, V280x400x8, V280x400x8V};

void waitFrames(int frames) {
    t_videoInstance& v = videoInstance;
    const int32_t end = v.current_frame + frames;
    while (v.current_frame < end) {
    }
}

}  // namespace

int main(void) {
    keyboardInit();
    keyboardParserInit();
    videoInit();
    t_videoInstance& v = videoInstance;
    for (e_videoMode mode : kModes) {
        videoMode(mode);
        // The picture is laid out for 320x240: it takes 240 rows of the mode's width, which fit
        // from the start of the frame memory but not from a second buffer, so that one gets a
        // copy of the first.
        drawTestGraphic(v.vramTarget);
        if (v.doubleBuffer) memcpy(vram + v.singleVramSize, vram, v.singleVramSize);
        waitFrames(kFramesPerMode);
    }
    videoMode(VT40x30);
    textToolsPrintLn("PROBE: THE TEXT MODE");
    for (;;) {
        if (!keyboardParserPollKeyboard()) continue;
        keyboardParserVisualizeKeystroke();
        keyboardParserClearKeystroke();
    }
}
