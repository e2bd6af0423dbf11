// The star scene: five copies of a 36-line motif turning as a star, with two sine scrollers.
#pragma once
#include <stdint.h>

void sceneZorbelStarDraw(uint16_t timeGone);
