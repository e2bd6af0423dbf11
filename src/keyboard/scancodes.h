// Key codes and the German layout tables of scan code set 2. A key code below 256 is a
// character of the fixed font (code page 437); the named keys follow from 256 on.
#pragma once
#include <stdint.h>

enum : uint16_t {
    KEY_ESCAPE = 256,
    KEY_F1, KEY_F2, KEY_F3, KEY_F4, KEY_F5, KEY_F6, KEY_F7, KEY_F8, KEY_F9, KEY_F10, KEY_F11, KEY_F12,
    KEY_SHIFT_F1, KEY_SHIFT_F2, KEY_SHIFT_F3, KEY_SHIFT_F4, KEY_SHIFT_F5, KEY_SHIFT_F6,
    KEY_SHIFT_F7, KEY_SHIFT_F8, KEY_SHIFT_F9, KEY_SHIFT_F10, KEY_SHIFT_F11, KEY_SHIFT_F12,
    KEY_ALT_F1, KEY_ALT_F2, KEY_ALT_F3, KEY_ALT_F4, KEY_ALT_F5, KEY_ALT_F6,
    KEY_ALT_F7, KEY_ALT_F8, KEY_ALT_F9, KEY_ALT_F10, KEY_ALT_F11, KEY_ALT_F12,
    KEY_BACKSPACE,
    KEY_TAB,
    KEY_RETURN,
    KEY_ALT_TAB,
    KEY_ALT_RETURN,
    KEY_ALT_BACKSPACE,
    KEY_SHIFT_TAB,
    KEY_SHIFT_RETURN,
    KEY_SHIFT_BACKSPACE,
    KEY_CAPSLOCK,
    KEY_SHIFTL,
    KEY_SHIFTR,
    KEY_CTRLL,
    KEY_ALTL,
    KEY_ALTR,
    KEY_UP,
    KEY_DOWN,
    KEY_LEFT,
    KEY_RIGHT,
    KEY_HOME,
};
static_assert(KEY_F12 == 268 && KEY_SHIFT_F12 == 280 && KEY_ALT_F12 == 292 && KEY_BACKSPACE == 293 &&
                  KEY_CAPSLOCK == 302 && KEY_HOME == 312,
              "key code values");

// Indexed by the make code 0x00 to 0x83; 0 is no key.
#define SCANCODES_TABLE_SIZE 132u
extern const uint16_t scancodes[SCANCODES_TABLE_SIZE];
extern const uint16_t scancodes_shift[SCANCODES_TABLE_SIZE];
extern const uint16_t scancodes_altl[SCANCODES_TABLE_SIZE];
extern const uint16_t scancodes_altr[SCANCODES_TABLE_SIZE];
extern const uint16_t scancodes_e0[SCANCODES_TABLE_SIZE];
