// Small float vectors of the 3D library: plain values, column vectors.
#pragma once

#include <math.h>

struct vec2_t {
    float x, y;
};

struct vec3_t {
    float x, y, z;
};

struct vec4_t {
    float x, y, z, w;
};

static_assert(sizeof(vec2_t) == 2 * sizeof(float), "vec2_t is two packed floats");
static_assert(sizeof(vec3_t) == 3 * sizeof(float), "vec3_t is three packed floats");
static_assert(sizeof(vec4_t) == 4 * sizeof(float), "vec4_t is four packed floats");

inline vec2_t vec2(float x, float y) { return vec2_t{x, y}; }

inline vec3_t vec3(float x, float y, float z) { return vec3_t{x, y, z}; }

inline vec4_t vec4(float x, float y, float z, float w) { return vec4_t{x, y, z, w}; }

inline vec3_t vec3sub(vec3_t a, vec3_t b) { return vec3(a.x - b.x, a.y - b.y, a.z - b.z); }

// w is scaled like the others.
inline vec4_t vec4mul(vec4_t v, float s) { return vec4(v.x * s, v.y * s, v.z * s, v.w * s); }

// Three divisions, s is not tested.
inline vec3_t vec3div(vec3_t v, float s) { return vec3(v.x / s, v.y / s, v.z / s); }

inline float vec3dot(vec3_t a, vec3_t b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

inline float vec3sq(vec3_t v) { return vec3dot(v, v); }

inline float vec3abs(vec3_t v) { return sqrtf(vec3sq(v)); }

// Unit vector of v; a vector of length 0 gives the zero vector.
inline vec3_t vec3norm(vec3_t v) {
    float abs = vec3abs(v);
    if (abs == 0.0f) return vec3(0.0f, 0.0f, 0.0f);
    return vec3div(v, abs);
}

// Right-handed: (1, 0, 0) x (0, 1, 0) = (0, 0, 1).
vec3_t vec3cross(vec3_t a, vec3_t b);
