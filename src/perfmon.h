// The timecode line at the bottom of every graphics frame.
#pragma once
#include <stdint.h>

// Writes the makers' short name and the frame interrupt's timecode (minutes, seconds, frames)
// with the fixed font at x = 1, y = resy - 16 of the render buffer; timeGone is not shown.
void performanceMeteringRender(uint16_t timeGone);
