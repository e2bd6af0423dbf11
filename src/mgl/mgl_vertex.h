// Vertices of the point renderer and the divide functions.
#pragma once

#include <stdint.h>

#include "vecmath/vector.h"

struct gl_vertex_t {
    vec4_t point;
    uint16_t color;
};

struct gl_vertex3_t {
    vec3_t point;
    uint16_t color;
};

// The colour keeps its low 16 bits.
inline gl_vertex_t mglVertex4fv(vec4_t point, uint32_t color) {
    return gl_vertex_t{point, static_cast<uint16_t>(color)};
}

inline gl_vertex_t mglVertex3f(float x, float y, float z, uint32_t color) {
    return gl_vertex_t{vec4(x, y, z, 1.0f), static_cast<uint16_t>(color)};
}
