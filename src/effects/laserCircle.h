// Laser circles: bundles of radial anti-aliased lines around one centre, each line turning at
// its own speed and pulsing one of its radii, filled from the xorshift generator.
#pragma once
#include <stddef.h>
#include <stdint.h>

constexpr uint8_t kLaserCircleMaxLines = 50;

// Directions in 1/512 of a turn; end points relative to the circle's centre.
typedef struct {
    uint16_t radius1;  // the pulsing radius (its low 8 bits take part in the pulse)
    uint16_t radius2;  // the fixed radius
    float rotation;    // grows by speed per millisecond
    uint8_t r;
    uint8_t g;
    uint8_t b;
    float speed;
    int16_t x1;  // pulsing end
    int16_t x2;  // fixed end
    int16_t y1;
    int16_t y2;
    int16_t modulationFreqDiv;  // scene time / this = pulse phase; 0 freezes it
    float modulationAmp;
} laserLine_t;

static_assert(offsetof(laserLine_t, radius1) == 0 && offsetof(laserLine_t, radius2) == 2 &&
                  offsetof(laserLine_t, rotation) == 4 && offsetof(laserLine_t, r) == 8 &&
                  offsetof(laserLine_t, g) == 9 && offsetof(laserLine_t, b) == 10 &&
                  offsetof(laserLine_t, speed) == 12 && offsetof(laserLine_t, x1) == 16 &&
                  offsetof(laserLine_t, x2) == 18 && offsetof(laserLine_t, y1) == 20 &&
                  offsetof(laserLine_t, y2) == 22 && offsetof(laserLine_t, modulationFreqDiv) == 24 &&
                  offsetof(laserLine_t, modulationAmp) == 28 && sizeof(laserLine_t) == 32,
              "laser line layout");

typedef struct {
    laserLine_t laserLines[kLaserCircleMaxLines];
    uint8_t currentLaserLine;  // lines in use = index of the next append
    uint8_t size;              // edge of the square box; the centre lies at size / 2
    uint16_t x;                // box corner on the frame
    uint16_t y;
} laserCircleInstance_t;

static_assert(offsetof(laserCircleInstance_t, currentLaserLine) == 1600 &&
                  offsetof(laserCircleInstance_t, size) == 1601 && offsetof(laserCircleInstance_t, x) == 1602 &&
                  offsetof(laserCircleInstance_t, y) == 1604 && sizeof(laserCircleInstance_t) == 1608,
              "laser circle layout");

// Places the box at (x, y) with the edge 160 >> scaleDown and appends 16 random diameters
// (32 lines, radii 0 .. 63 >> scaleDown); appends only while lines are free.
void initLaserCircle(laserCircleInstance_t* instance, uint16_t x, uint16_t y, uint8_t scaleDown);
// Stores every line's end points for the scene time, then turns it by speed * timeGone.
void calcLaserCircle(laserCircleInstance_t* instance, uint16_t timeGone, uint32_t time);
// Draws every line from its pulsing to its fixed end into the box on target.
void drawLaserCircle(laserCircleInstance_t* instance, uint8_t* target);
// Appends one line (its end points unwritten), if one is free.
void addLaserCircle(laserCircleInstance_t* instance, uint8_t r1, uint8_t r2, float rot, uint8_t r, uint8_t g,
                    uint8_t b, float spd, int16_t modFreqDiv, float modAmp);
// Appends the line and its opposite (rotation + 256), as many of the two as are free.
void addLaserCircleSymmetric(laserCircleInstance_t* instance, uint8_t r1, uint8_t r2, float rot, uint8_t r,
                             uint8_t g, uint8_t b, float spd, int16_t modFreqDiv, float modAmp);
