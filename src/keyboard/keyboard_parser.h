// Scancode parser: bytes of the PS/2 FIFO become keystrokes (one make or break of one key
// with its prefix), keystrokes become key codes of the German layout.
#pragma once
#include <stdint.h>

typedef struct {
    uint8_t code;  // make code of the key; 0 = no keystroke pending
    uint8_t esc;   // prefix received before it (0xE0, 0xE1 or another byte >= 0x80); 0 = none
    uint8_t brk;   // 1 for a break (released), 0 for a make (pressed)
} t_keystroke;

extern t_keystroke keystroke;

// Parser state between bytes.
extern uint8_t keyboardBreak;    // 0xF0 received for the next code
extern uint8_t keyboardEscape;   // pending prefix byte, 0 if none
extern uint8_t keyboardEscape2;  // after 0xE1: the first following byte, held
// Modifier keys held.
extern uint8_t shiftl, shiftr, altl, altr;

void keyboardParserInit(void);
// A consumer calls this after handling a keystroke.
void keyboardParserClearKeystroke(void);
void keyboardParserParseScancode(uint8_t scancode);
// Parses at most one byte from the FIFO; 1 while a keystroke is pending.
uint8_t keyboardParserPollKeyboard(void);
// Maps the pending keystroke to a key code and keeps the modifier state.
void keyboardParserProcessKeystroke(uint16_t* keycode, uint8_t* breaked);
// Writes the pending keystroke as one line on the text console (text mode only):
// "Keydown: " or "Keyup:   ", the prefix in hex if there is one, the code in hex.
void keyboardParserVisualizeKeystroke(void);
