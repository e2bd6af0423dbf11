/*
 * Prints the video record's timecode after a fixed prefix into a 50-byte stack buffer, then draws
 * it with the fixed VGA font near the bottom of the render buffer.
 */
#include "perfmon.h"

#include <stdio.h>

#include "effects/fixedfont.h"
#include "video/video.h"

namespace {
// "m", two smileys, "valix", the single vertical bar, then the timecode.
constexpr char kFormat[] = {'m', 1, 1, 'v', 'a', 'l', 'i', 'x', char(0xB3),
                            '%', '0', '1', 'd', ':', '%', '0', '2', 'd', '.', '%', '0', '2', 'd', 0};
static_assert(sizeof kFormat == 23 + 1, "23 bytes and the terminating 0");
}  // namespace

void performanceMeteringRender(uint16_t timeGone) {
    (void)timeGone;
    char sbuf[50];
    // The three conversions take minutes, seconds and frames. Widths are minimums only, so 3, 7
    // and 5 print as 3:07.05.
    sprintf(sbuf, kFormat, videoInstance.tc_min, videoInstance.tc_sec, videoInstance.tc_frame);
    fixedFontDrawString(&fixedFontInstanceVga, videoInstance.vramTarget, sbuf, 1,
                        uint16_t(videoInstance.resy - 16));
}
