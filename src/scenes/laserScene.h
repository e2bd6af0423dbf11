// The laser interlude: one animated laser circle on a black frame.
#pragma once
#include <stdint.h>

void sceneLaserDraw1(uint16_t timeGone);
void sceneLaserDraw2(uint16_t timeGone);
