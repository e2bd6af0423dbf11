// Midpoint circle outline in colour 255; no clipping.
#pragma once
#include <stdint.h>

// Outline around (cx, cy); radius <= cx, radius <= cy and the right and bottom extremes inside
// the frame are the caller's to keep. Every outline pixel is written exactly once.
void drawCircle(uint8_t* target, uint16_t cx, uint16_t cy, uint16_t radius);
// The up to eight mirror images of the octant point (x, y) around (cx, cy).
void plot8points(uint8_t* target, int cx, int cy, int x, int y);
// The up to four mirror images of the quadrant point (x, y); points on an axis once only.
void plot4points(uint8_t* target, int cx, int cy, int x, int y);
