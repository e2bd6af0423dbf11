// Midpoint circle: additions and comparisons only.
#include "effects/circle.h"

#include "effects/simple.h"

void plot4points(uint8_t* target, int cx, int cy, int x, int y) {
    drawPixel(target, (uint16_t)(cx + x), (uint16_t)(cy + y), 255);
    if (x != 0) drawPixel(target, (uint16_t)(cx - x), (uint16_t)(cy + y), 255);
    if (y != 0) drawPixel(target, (uint16_t)(cx + x), (uint16_t)(cy - y), 255);
    if (x != 0 && y != 0) drawPixel(target, (uint16_t)(cx - x), (uint16_t)(cy - y), 255);
}

void plot8points(uint8_t* target, int cx, int cy, int x, int y) {
    plot4points(target, cx, cy, x, y);
    // A point on the diagonal (x == y) maps onto itself when swapped, so only one set of four is
    // drawn for it.
    if (x != y) plot4points(target, cx, cy, y, x);
}

void drawCircle(uint8_t* target, uint16_t cx, uint16_t cy, uint16_t radius) {
    // error gains 2y + 1 per step and, once non-negative, loses 2x - 1 as x moves in. Radius 1:
    // (±1, 0) and (0, ±1) are plotted, error goes -1 to 0, x drops to 0 and the loop ends.
    int32_t error = -(int32_t)radius;
    int32_t x = radius;
    int32_t y = 0;
    while (x >= y) {
        plot8points(target, cx, cy, x, y);
        error += y;
        y += 1;
        error += y;
        if (error >= 0) {
            error -= x;
            x -= 1;
            error -= x;
        }
    }
}
