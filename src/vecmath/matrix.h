// Float matrices of the 3D library. A name's first number counts the columns, the second
// the rows. Storage is column by column: element a_rc (row r, column c, from 1) lies at
// m[(c - 1) * rows + (r - 1)]. Constructors take the elements row by row. Vectors are
// columns: a transform computes M * v, and A * B applied to v applies B first.
#pragma once

#include <math.h>

#include "vecmath/vector.h"

struct mat2x2_t {
    float m[4];
};

struct mat3x2_t {
    float m[6];
};

struct mat3x3_t {
    float m[9];
};

struct mat4x3_t {
    float m[12];
};

struct mat4x4_t {
    float m[16];
};

static_assert(sizeof(mat2x2_t) == 4 * sizeof(float), "mat2x2_t is four packed floats");
static_assert(sizeof(mat3x2_t) == 6 * sizeof(float), "mat3x2_t is six packed floats");
static_assert(sizeof(mat3x3_t) == 9 * sizeof(float), "mat3x3_t is nine packed floats");
static_assert(sizeof(mat4x3_t) == 12 * sizeof(float), "mat4x3_t is twelve packed floats");
static_assert(sizeof(mat4x4_t) == 16 * sizeof(float), "mat4x4_t is sixteen packed floats");

// ---- Constructors: elements row by row, stored column by column.

inline mat2x2_t mat2x2(float a11, float a12, float a21, float a22) {
    return mat2x2_t{{a11, a21, a12, a22}};
}

inline mat3x2_t mat3x2(float a11, float a12, float a13, float a21, float a22, float a23) {
    return mat3x2_t{{a11, a21, a12, a22, a13, a23}};
}

inline mat3x3_t mat3x3(float a11, float a12, float a13, float a21, float a22, float a23, float a31,
                       float a32, float a33) {
    return mat3x3_t{{a11, a21, a31, a12, a22, a32, a13, a23, a33}};
}

inline mat4x3_t mat4x3(float a11, float a12, float a13, float a14, float a21, float a22, float a23,
                       float a24, float a31, float a32, float a33, float a34) {
    return mat4x3_t{{a11, a21, a31, a12, a22, a32, a13, a23, a33, a14, a24, a34}};
}

inline mat4x4_t mat4x4(float a11, float a12, float a13, float a14, float a21, float a22, float a23,
                       float a24, float a31, float a32, float a33, float a34, float a41, float a42,
                       float a43, float a44) {
    return mat4x4_t{{a11, a21, a31, a41, a12, a22, a32, a42, a13, a23, a33, a43, a14, a24, a34, a44}};
}

inline mat3x3_t mat3x3cols(vec3_t col1, vec3_t col2, vec3_t col3) {
    return mat3x3(col1.x, col2.x, col3.x, col1.y, col2.y, col3.y, col1.z, col2.z, col3.z);
}

inline mat4x4_t mat4x4cols(vec4_t col1, vec4_t col2, vec4_t col3, vec4_t col4) {
    return mat4x4(col1.x, col2.x, col3.x, col4.x, col1.y, col2.y, col3.y, col4.y, col1.z, col2.z,
                  col3.z, col4.z, col1.w, col2.w, col3.w, col4.w);
}

// ---- Element getters, in storage order.

inline float mat3x3_11(mat3x3_t m) { return m.m[0]; }
inline float mat3x3_21(mat3x3_t m) { return m.m[1]; }
inline float mat3x3_31(mat3x3_t m) { return m.m[2]; }
inline float mat3x3_12(mat3x3_t m) { return m.m[3]; }
inline float mat3x3_22(mat3x3_t m) { return m.m[4]; }
inline float mat3x3_32(mat3x3_t m) { return m.m[5]; }
inline float mat3x3_13(mat3x3_t m) { return m.m[6]; }
inline float mat3x3_23(mat3x3_t m) { return m.m[7]; }
inline float mat3x3_33(mat3x3_t m) { return m.m[8]; }

inline float mat4x4_11(mat4x4_t m) { return m.m[0]; }
inline float mat4x4_21(mat4x4_t m) { return m.m[1]; }
inline float mat4x4_31(mat4x4_t m) { return m.m[2]; }
inline float mat4x4_41(mat4x4_t m) { return m.m[3]; }
inline float mat4x4_12(mat4x4_t m) { return m.m[4]; }
inline float mat4x4_22(mat4x4_t m) { return m.m[5]; }
inline float mat4x4_32(mat4x4_t m) { return m.m[6]; }
inline float mat4x4_42(mat4x4_t m) { return m.m[7]; }
inline float mat4x4_13(mat4x4_t m) { return m.m[8]; }
inline float mat4x4_23(mat4x4_t m) { return m.m[9]; }
inline float mat4x4_33(mat4x4_t m) { return m.m[10]; }
inline float mat4x4_43(mat4x4_t m) { return m.m[11]; }
inline float mat4x4_14(mat4x4_t m) { return m.m[12]; }
inline float mat4x4_24(mat4x4_t m) { return m.m[13]; }
inline float mat4x4_34(mat4x4_t m) { return m.m[14]; }
inline float mat4x4_44(mat4x4_t m) { return m.m[15]; }

// ---- Column and row getters.

inline vec3_t mat3x3_col1(mat3x3_t m) { return vec3(mat3x3_11(m), mat3x3_21(m), mat3x3_31(m)); }
inline vec3_t mat3x3_col2(mat3x3_t m) { return vec3(mat3x3_12(m), mat3x3_22(m), mat3x3_32(m)); }
inline vec3_t mat3x3_col3(mat3x3_t m) { return vec3(mat3x3_13(m), mat3x3_23(m), mat3x3_33(m)); }

inline vec3_t mat3x3_row1(mat3x3_t m) { return vec3(mat3x3_11(m), mat3x3_12(m), mat3x3_13(m)); }
inline vec3_t mat3x3_row2(mat3x3_t m) { return vec3(mat3x3_21(m), mat3x3_22(m), mat3x3_23(m)); }
inline vec3_t mat3x3_row3(mat3x3_t m) { return vec3(mat3x3_31(m), mat3x3_32(m), mat3x3_33(m)); }

inline vec4_t mat4x4_row1(mat4x4_t m) {
    return vec4(mat4x4_11(m), mat4x4_12(m), mat4x4_13(m), mat4x4_14(m));
}
inline vec4_t mat4x4_row2(mat4x4_t m) {
    return vec4(mat4x4_21(m), mat4x4_22(m), mat4x4_23(m), mat4x4_24(m));
}
inline vec4_t mat4x4_row3(mat4x4_t m) {
    return vec4(mat4x4_31(m), mat4x4_32(m), mat4x4_33(m), mat4x4_34(m));
}
inline vec4_t mat4x4_row4(mat4x4_t m) {
    return vec4(mat4x4_41(m), mat4x4_42(m), mat4x4_43(m), mat4x4_44(m));
}

// ---- Transposes and the affine embedding.

inline mat3x3_t mat3x3transpose(mat3x3_t m) {
    return mat3x3cols(mat3x3_row1(m), mat3x3_row2(m), mat3x3_row3(m));
}

inline mat4x4_t mat4x4transpose(mat4x4_t m) {
    return mat4x4cols(mat4x4_row1(m), mat4x4_row2(m), mat4x4_row3(m), mat4x4_row4(m));
}

// m as the upper-left block, col4 as the translation column, last row (0, 0, 0, 1).
inline mat4x4_t mat4x4affine3x3(mat3x3_t m, vec3_t col4) {
    vec3_t c1 = mat3x3_col1(m), c2 = mat3x3_col2(m), c3 = mat3x3_col3(m);
    return mat4x4(c1.x, c2.x, c3.x, col4.x, c1.y, c2.y, c3.y, col4.y, c1.z, c2.z, c3.z, col4.z, 0,
                  0, 0, 1);
}

// ---- Products: A * B.

mat2x2_t mat2x2mul(mat2x2_t a, mat2x2_t b);
mat3x3_t mat3x3mul(mat3x3_t a, mat3x3_t b);
// The result is built apart from the operands, so m = mat4x4mul(m, n) is fine.
mat4x4_t mat4x4mul(mat4x4_t a, mat4x4_t b);
// Writes A * B into *dst entry by entry: dst must be neither a nor b.
void mat4x4mul3(mat4x4_t* dst, const mat4x4_t* a, const mat4x4_t* b);

// Affine products [La | ta] * [Lb | tb] = [La * Lb | La * tb + ta]. The forms held in square
// matrices never read the operands' last row and write it as (0, ..., 0, 1).
mat3x2_t mat3x2affinemul(mat3x2_t a, mat3x2_t b);
mat3x3_t mat3x3affinemul(mat3x3_t a, mat3x3_t b);
mat4x3_t mat4x3affinemul(mat4x3_t a, mat4x3_t b);
mat4x4_t mat4x4affinemul(mat4x4_t a, mat4x4_t b);

// ---- Transforms: M * v; the affine forms treat v as a point (last component 1).

vec2_t mat2x2transform(mat2x2_t m, vec2_t v);
vec2_t mat3x2transform(mat3x2_t m, vec2_t v);
vec3_t mat3x3transform(mat3x3_t m, vec3_t v);
vec3_t mat4x3transform(mat4x3_t m, vec3_t v);
// All four rows, no division by w.
vec4_t mat4x4transform(mat4x4_t m, vec4_t v);

// ---- Inverses. The determinant is not tested: a singular matrix gives infinities or NaN.
// The affine forms invert the linear part and give the translation -L^-1 * t; the square
// affine forms never read the last row and write it as (0, ..., 0, 1).

mat2x2_t mat2x2inverse(mat2x2_t m);
mat3x3_t mat3x3inverse(mat3x3_t m);
mat4x4_t mat4x4inverse(mat4x4_t m);
mat3x2_t mat3x2affineinverse(mat3x2_t m);
mat3x3_t mat3x3affineinverse(mat3x3_t m);
mat4x3_t mat4x3affineinverse(mat4x3_t m);
mat4x4_t mat4x4affineinverse(mat4x4_t m);

// ---- Rotations, angles in radians: right-handed about the coordinate axes, so seen from
// the positive axis towards the origin v turns counter-clockwise.

inline mat3x3_t mat3x3rotatex(float a) {
    float c = cosf(a), s = sinf(a);
    return mat3x3(1, 0, 0, 0, c, -s, 0, s, c);
}

inline mat3x3_t mat3x3rotatey(float a) {
    float c = cosf(a), s = sinf(a);
    return mat3x3(c, 0, s, 0, 1, 0, -s, 0, c);
}

inline mat3x3_t mat3x3rotatez(float a) {
    float c = cosf(a), s = sinf(a);
    return mat3x3(c, -s, 0, s, c, 0, 0, 0, 1);
}

inline mat4x4_t mat4x4rotatex(float a) { return mat4x4affine3x3(mat3x3rotatex(a), vec3(0, 0, 0)); }
inline mat4x4_t mat4x4rotatey(float a) { return mat4x4affine3x3(mat3x3rotatey(a), vec3(0, 0, 0)); }
inline mat4x4_t mat4x4rotatez(float a) { return mat4x4affine3x3(mat3x3rotatez(a), vec3(0, 0, 0)); }

// Rotation about an arbitrary axis that turns the other way from the axis rotations:
// mat3x3rotate(a, (1, 0, 0)) equals mat3x3rotatex(-a). A zero axis gives cos(a) * identity.
mat3x3_t mat3x3rotate(float angle, vec3_t axis);

// ---- Look-at camera.

// The camera's axes (right, up, backward) as columns: camera to world. Degenerate input
// gives zero axes.
mat3x3_t mat3x3inverselookat(vec3_t eye, vec3_t center, vec3_t up);

// The same axes as rows: world to camera.
inline mat3x3_t mat3x3lookat(vec3_t eye, vec3_t center, vec3_t up) {
    return mat3x3transpose(mat3x3inverselookat(eye, center, up));
}

// [R | R * eye]: maps a world point p to R * (p + eye).
inline mat4x4_t mat4x4lookat(vec3_t eye, vec3_t center, vec3_t up) {
    mat3x3_t r = mat3x3lookat(eye, center, up);
    vec3_t t = mat3x3transform(r, eye);
    return mat4x4affine3x3(r, t);
}
