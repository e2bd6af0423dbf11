/*
 * Turns FIFO bytes into keystrokes and keystrokes into key codes. Bytes of 0x80 and above, except
 * 0x83, only set the break flag or the pending prefix, and the next code byte carries them into
 * keystroke. The keystroke waits there until keyboardParserClearKeystroke. A consumer polls until
 * 1 comes back, maps the keystroke with keyboardParserProcessKeystroke or prints it, and then
 * clears it; a byte parsed before the clear replaces the pending code.
 */
#include "keyboard_parser.h"

#include <stdio.h>

#include "effects/texttools.h"
#include "keyboard.h"
#include "scancodes.h"

// Text attributes of the keystroke display.
enum : uint8_t {
    KEYBOARD_FX_MAKE = 11,    // light cyan
    KEYBOARD_FX_BREAK = 12,   // light red
    KEYBOARD_FX_PREFIX = 13,  // light magenta
    KEYBOARD_FX_CODE = 14,    // yellow
};

t_keystroke keystroke;
uint8_t keyboardBreak;
uint8_t keyboardEscape;
uint8_t keyboardEscape2;
uint8_t shiftl, shiftr, altl, altr;

void keyboardParserInit(void) { keyboardParserClearKeystroke(); }

void keyboardParserClearKeystroke(void) {
    keystroke.code = 0;
    keystroke.esc = 0;
    keystroke.brk = 0;
}

void keyboardParserParseScancode(uint8_t b) {
    if (b == 0) return;
    if (b >= 0x80 && b != 0x83) {  // 0x83 is a make code (F7)
        if (b == 0xAA) return;     // self-test passed
        if (b == 0xF0)
            keyboardBreak = 1;
        else
            keyboardEscape = b;  // 0xE0, 0xE1, and also acknowledge, resend, echo, error
        return;
    }
    // Thus 0xE1, 0x14, 0x77 gives esc 0xE1 with code 0x77.
    if (keyboardEscape == 0xE1 && keyboardEscape2 == 0) {  // Pause: the first byte is held
        keyboardEscape2 = b;
        return;
    }
    keystroke.brk = keyboardBreak ? 1 : 0;
    keyboardBreak = 0;
    // esc is only written when a prefix is pending, so only the clear keeps an old prefix off the
    // next keystroke.
    if (keyboardEscape) {
        keystroke.esc = keyboardEscape;
        keyboardEscape = 0;
    }
    keyboardEscape2 = 0;
    keystroke.code = b;
}

uint8_t keyboardParserPollKeyboard(void) {
    uint8_t b = keyboardFifoGet();
    if (b) keyboardParserParseScancode(b);
    return keystroke.code != 0 ? 1 : 0;
}

static inline void keyboardParserSetModifier(uint16_t key, uint8_t down) {
    switch (key) {
    case KEY_SHIFTL: shiftl = down; break;
    case KEY_SHIFTR: shiftr = down; break;
    case KEY_ALTL: altl = down; break;
    case KEY_ALTR: altr = down; break;
    default: break;
    }
}

void keyboardParserProcessKeystroke(uint16_t* keycode, uint8_t* breaked) {
    const uint16_t* table = scancodes;
    // 0xE0 wins over shift, shift over left alt, and left alt over right alt; an 0xE1 prefix uses
    // the plain table.
    if (keystroke.esc == 0xE0)
        table = scancodes_e0;
    else if (shiftl || shiftr)
        table = scancodes_shift;
    else if (altl)
        table = scancodes_altl;
    else if (altr)
        table = scancodes_altr;
    // Every completed code is below 0x80 or 0x83, inside the tables.
    uint16_t key = table[keystroke.code];
    *keycode = key;
    *breaked = keystroke.brk;
    // The lookup uses the modifier state from before this key. Releasing shift is therefore read
    // from scancodes_shift, and it clears the flag only if that table gives KEY_SHIFTL or
    // KEY_SHIFTR there.
    keyboardParserSetModifier(key, keystroke.brk ? 0 : 1);
}

void keyboardParserVisualizeKeystroke(void) {
    char text[64];
    if (keystroke.brk) {
        textToolsSetFx(KEYBOARD_FX_BREAK);
        textToolsPrint("Keyup:   ");
    } else {
        textToolsSetFx(KEYBOARD_FX_MAKE);
        textToolsPrint("Keydown: ");
    }
    if (keystroke.esc) {
        textToolsSetFx(KEYBOARD_FX_PREFIX);
        snprintf(text, sizeof text, "%02x ", keystroke.esc);
        textToolsPrint(text);
    }
    snprintf(text, sizeof text, "%02x", keystroke.code);
    textToolsSetFx(KEYBOARD_FX_CODE);
    textToolsPrint(text);
    textToolsNewline();
}
