// The text console of the 40x30 text mode: positioned writing into tram/tram_fx, and a
// scrolling console at the text cursor with the current attribute.
#pragma once
#include <stdint.h>

extern uint16_t textToolsOffset;  // cell origin of textToolsPutChar

void textToolsSetOffset(uint8_t x, uint8_t y);
void textToolsPutChar(uint8_t x, uint8_t y, uint8_t c, uint8_t fx);
void textToolsDrawBox(uint8_t x, uint8_t y, uint8_t w, uint8_t h, uint8_t fx);
void textToolsDrawText(uint8_t x, uint8_t y, const char* text, uint8_t fx);

void textToolsSetFx(uint8_t fx);
void textToolsPrint(const char* text);
void textToolsPrintLn(const char* text);
void textToolsNewline(void);
void textToolsPutCh(char c);
void textToolsScrollUp(void);
