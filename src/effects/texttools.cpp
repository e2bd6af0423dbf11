#include "effects/texttools.h"

#include <string.h>

#include "video/video.h"

uint16_t textToolsOffset;

namespace {

// Length of `text`, looking at no more than `limit` characters.
inline size_t boundedLength(const char* text, size_t limit) {
    size_t n = 0;
    while (n < limit && text[n]) ++n;
    return n;
}

// Every write goes through here: nothing lands outside the two planes, whatever the
// caller passes.
inline void putCell(uint32_t cell, uint8_t c, uint8_t fx) {
    if (cell >= kVideoTextCells) return;
    tram[cell] = char(c);
    tram_fx[cell] = fx;
}

// Copies `text` with its terminating NUL into tram from `cell` and sets the attribute of
// the text's cells; whatever would fall beyond the planes is left out.
void writeText(uint32_t cell, const char* text, uint8_t fx) {
    if (cell >= kVideoTextCells) return;
    size_t room = kVideoTextCells - cell;
    size_t len = boundedLength(text, room);
    memset(tram_fx + cell, fx, len);
    memcpy(tram + cell, text, len);
    if (len < room) tram[cell + len] = 0;
}

// The console needs the text mode's geometry.
inline bool consoleReady() {
    const t_videoInstance& v = videoInstance;
    return v.textCols != 0 && v.textScrollTrigger > v.textCols && v.textScrollTrigger <= kVideoTextCells;
}

}  // namespace

void textToolsSetOffset(uint8_t x, uint8_t y) { textToolsOffset = uint16_t(x + y * videoInstance.textCols); }

void textToolsPutChar(uint8_t x, uint8_t y, uint8_t c, uint8_t fx) {
    putCell(uint16_t(textToolsOffset + x + y * videoInstance.textCols), c, fx);
}

void textToolsDrawBox(uint8_t x, uint8_t y, uint8_t w, uint8_t h, uint8_t fx) {
    const uint8_t cols = videoInstance.textCols;
    const uint16_t o = uint16_t(x + y * cols);
    const uint16_t tr = uint16_t(o + (w - 1));
    const uint16_t d = uint16_t((h - 1) * cols);
    putCell(o, 201, fx);
    putCell(tr, 187, fx);
    putCell(uint16_t(o + d), 200, fx);
    putCell(uint16_t(tr + d), 188, fx);
    textToolsOffset = o;
    for (int i = 1; i <= w - 2; ++i) {
        putCell(uint16_t(o + i), 205, fx);
        putCell(uint16_t(o + d + i), 205, fx);
    }
    for (int j = 1; j <= h - 2; ++j) {
        putCell(uint16_t(o + j * cols), 186, fx);
        putCell(uint16_t(tr + j * cols), 186, fx);
    }
}

void textToolsDrawText(uint8_t x, uint8_t y, const char* text, uint8_t fx) {
    uint16_t o = uint16_t(x + y * videoInstance.textCols);
    textToolsOffset = o;
    writeText(o, text, fx);
}

void textToolsSetFx(uint8_t fx) { videoInstance.textFx = fx; }

void textToolsScrollUp(void) {
    if (!consoleReady()) return;
    const uint16_t cols = videoInstance.textCols, trigger = videoInstance.textScrollTrigger;
    const uint16_t n = uint16_t(trigger - cols);
    memmove(tram, tram + cols, n);
    memset(tram + n, 0, cols);
    memmove(tram_fx, tram_fx + cols, n);
    memset(tram_fx + n, 7, cols);
}

void textToolsPrint(const char* text) {
    if (!consoleReady()) return;
    t_videoInstance& v = videoInstance;
    const uint16_t cols = v.textCols, trigger = v.textScrollTrigger;
    // The region holds at most trigger - cols characters after scrolling: a longer
    // string is cut there.
    uint16_t len = uint16_t(boundedLength(text, size_t(trigger - cols)));
    uint16_t pos = v.textCursor;
    while (pos + len >= trigger) {
        textToolsScrollUp();
        pos = uint16_t(pos - cols);
        v.textCursor = pos;
    }
    memset(tram_fx + pos, v.textFx, len);
    memcpy(tram + pos, text, len);
    tram[pos + len] = 0;  // the cell after the text keeps its attribute
    v.textCursor = uint16_t(pos + len);
}

void textToolsPrintLn(const char* text) {
    textToolsPrint(text);
    textToolsNewline();
}

void textToolsNewline(void) {
    if (!consoleReady()) return;
    t_videoInstance& v = videoInstance;
    uint16_t next = uint16_t((v.textCursor / v.textCols + 1) * v.textCols);
    if (next >= v.textScrollTrigger) {
        textToolsScrollUp();
        next = uint16_t(next - v.textCols);
    }
    v.textCursor = next;
}

void textToolsPutCh(char c) {
    if (!consoleReady()) return;
    t_videoInstance& v = videoInstance;
    uint16_t a = v.textCursor;
    if (a + 1 >= v.textScrollTrigger) {
        textToolsScrollUp();
        a = uint16_t(a - v.textCols);
    }
    putCell(a, uint8_t(c), v.textFx);
    v.textCursor = uint16_t(a + 1);
}
