// Line records of the renderer: two homogeneous end points and a colour.
#pragma once

#include <stdint.h>

#include "vecmath/vector.h"

// One line colour: three channels, each 0..7.
struct gl_color {
    uint8_t r;
    uint8_t g;
    uint8_t b;
};

// End points in model space (w = 1). An all-zero record is an empty slot; it draws as the
// single pixel (0, 0) in black.
struct gl_line_t {
    vec4_t pointA;
    vec4_t pointB;
    gl_color color;
};

inline gl_color mglColor(uint8_t r, uint8_t g, uint8_t b) { return gl_color{r, g, b}; }
