/*
 * Products, transforms, inverses, axis rotation and look-at over column-stored float arrays.
 * Private templates take the row count R as a parameter and address one-based elements. One
 * routine therefore serves both a compact affine form (mat3x2, mat4x3) and the square form that
 * holds the same map plus a fixed last row. Public functions take operands by value, fill a local
 * result through these helpers and, for square affine forms, finish by writing the last row.
 * Affine inverses invert the linear block first and then derive the translation from it, so that
 * order is required.
 */
#include "vecmath/matrix.h"

namespace {

// Element a_rc (row r, column c, from 1) of column-stored matrices with R rows.
template <int R, int N>
inline float el(const float (&m)[N], int r, int c) {
    // Example with R = 3: row 2, column 3 gives (3 - 1) * 3 + (2 - 1) = 7, the slot that mat3x3_23
    // reads. r and c are not range-checked.
    return m[(c - 1) * R + (r - 1)];
}

template <int R, int N>
inline void setEl(float (&m)[N], int r, int c, float v) {
    m[(c - 1) * R + (r - 1)] = v;
}

// Last row of a square R x R matrix held as an affine map: (0, ..., 0, 1).
template <int R, int N>
inline void setAffineLastRow(float (&m)[N]) {
    // For R = 3 this writes 0, 0 and 1 at indices 2, 5 and 8, so the row is defined even when the
    // result started uninitialized.
    for (int c = 1; c <= R; ++c) setEl<R>(m, R, c, c == R ? 1.0f : 0.0f);
}

// 2x2 inverse of (a11 a12; a21 a22), into r[row][col] of a result with R rows.
template <int R, int N>
inline void invert2x2(float (&res)[N], float a11, float a12, float a21, float a22) {
    // Example: (2 0; 0 4) has det 8 and gives (0.5 0; 0 0.25). Only rows and columns 1 and 2 are
    // written, so R may exceed 2.
    float det = a11 * a22 - a12 * a21;
    setEl<R>(res, 1, 1, a22 / det);
    setEl<R>(res, 1, 2, -a12 / det);
    setEl<R>(res, 2, 1, -a21 / det);
    setEl<R>(res, 2, 2, a11 / det);
}

// 3x3 inverse of the upper-left 3x3 block of src (R rows) into res (also R rows): the
// adjugate over the six-term determinant.
template <int R, int N>
inline void invert3x3(float (&res)[N], const float (&src)[N]) {
    float a11 = el<R>(src, 1, 1), a12 = el<R>(src, 1, 2), a13 = el<R>(src, 1, 3);
    float a21 = el<R>(src, 2, 1), a22 = el<R>(src, 2, 2), a23 = el<R>(src, 2, 3);
    float a31 = el<R>(src, 3, 1), a32 = el<R>(src, 3, 2), a33 = el<R>(src, 3, 3);
    // det is the cofactor expansion along row 1. Only rows and columns 1 to 3 are read or written,
    // so with R = 4 row and column 4 are left alone.
    float det = a11 * a22 * a33 - a11 * a23 * a32 - a12 * a21 * a33 + a12 * a23 * a31 +
                a13 * a21 * a32 - a13 * a22 * a31;
    // Entry (r, c) is the cofactor of a_cr over det: res(1, 2) = -(a12 * a33 - a13 * a32) / det is
    // the cofactor of a21.
    setEl<R>(res, 1, 1, (a22 * a33 - a23 * a32) / det);
    setEl<R>(res, 1, 2, -(a12 * a33 - a13 * a32) / det);
    setEl<R>(res, 1, 3, (a12 * a23 - a13 * a22) / det);
    setEl<R>(res, 2, 1, -(a21 * a33 - a23 * a31) / det);
    setEl<R>(res, 2, 2, (a11 * a33 - a13 * a31) / det);
    setEl<R>(res, 2, 3, -(a11 * a23 - a13 * a21) / det);
    setEl<R>(res, 3, 1, (a21 * a32 - a22 * a31) / det);
    setEl<R>(res, 3, 2, -(a11 * a32 - a12 * a31) / det);
    setEl<R>(res, 3, 3, (a11 * a22 - a12 * a21) / det);
}

// Translation -L^-1 * t of a 3D affine inverse: res holds L^-1, src the original column 4.
template <int R, int N>
inline void invertTranslation3(float (&res)[N], const float (&src)[N]) {
    float t1 = el<R>(src, 1, 4), t2 = el<R>(src, 2, 4), t3 = el<R>(src, 3, 4);
    for (int r = 1; r <= 3; ++r) {
        setEl<R>(res, r, 4,
                 -(el<R>(res, r, 1) * t1 + el<R>(res, r, 2) * t2 + el<R>(res, r, 3) * t3));
    }
}

// The same for the 2D forms: column 3 holds the translation.
template <int R, int N>
inline void invertTranslation2(float (&res)[N], const float (&src)[N]) {
    // The same order rule applies with invert2x2. Example: x' = 2x + 6 inverts to x = 0.5x' - 3,
    // since -(0.5 * 6) = -3.
    float t1 = el<R>(src, 1, 3), t2 = el<R>(src, 2, 3);
    for (int r = 1; r <= 2; ++r) {
        setEl<R>(res, r, 3, -(el<R>(res, r, 1) * t1 + el<R>(res, r, 2) * t2));
    }
}

// 2D affine product on rows 1 and 2 of column-stored matrices with R rows.
template <int R, int N>
inline void affineMul2(float (&res)[N], const float (&a)[N], const float (&b)[N]) {
    // The added a(r, 3) is ta, and row 3 of b is never read. Example: identity linear parts with
    // ta = (1, 0) and tb = (0, 2) give the translation (1, 2).
    for (int r = 1; r <= 2; ++r) {
        for (int c = 1; c <= 2; ++c) {
            setEl<R>(res, r, c, el<R>(a, r, 1) * el<R>(b, 1, c) + el<R>(a, r, 2) * el<R>(b, 2, c));
        }
        setEl<R>(res, r, 3,
                 el<R>(a, r, 1) * el<R>(b, 1, 3) + el<R>(a, r, 2) * el<R>(b, 2, 3) + el<R>(a, r, 3));
    }
}

// 3D affine product on rows 1 to 3.
template <int R, int N>
inline void affineMul3(float (&res)[N], const float (&a)[N], const float (&b)[N]) {
    for (int r = 1; r <= 3; ++r) {
        for (int c = 1; c <= 3; ++c) {
            setEl<R>(res, r, c,
                     el<R>(a, r, 1) * el<R>(b, 1, c) + el<R>(a, r, 2) * el<R>(b, 2, c) +
                         el<R>(a, r, 3) * el<R>(b, 3, c));
        }
        setEl<R>(res, r, 4,
                 el<R>(a, r, 1) * el<R>(b, 1, 4) + el<R>(a, r, 2) * el<R>(b, 2, 4) +
                     el<R>(a, r, 3) * el<R>(b, 3, 4) + el<R>(a, r, 4));
    }
}

}  // namespace

// ---- Products.

mat2x2_t mat2x2mul(mat2x2_t a, mat2x2_t b) {
    // Entry (r, c) is row r of a dotted with column c of b. a and b are copies, so the same matrix
    // may be passed as both.
    mat2x2_t res;
    for (int r = 1; r <= 2; ++r) {
        for (int c = 1; c <= 2; ++c) {
            setEl<2>(res.m, r, c,
                     el<2>(a.m, r, 1) * el<2>(b.m, 1, c) + el<2>(a.m, r, 2) * el<2>(b.m, 2, c));
        }
    }
    return res;
}

mat3x3_t mat3x3mul(mat3x3_t a, mat3x3_t b) {
    mat3x3_t res;
    for (int r = 1; r <= 3; ++r) {
        for (int c = 1; c <= 3; ++c) {
            setEl<3>(res.m, r, c,
                     el<3>(a.m, r, 1) * el<3>(b.m, 1, c) + el<3>(a.m, r, 2) * el<3>(b.m, 2, c) +
                         el<3>(a.m, r, 3) * el<3>(b.m, 3, c));
        }
    }
    return res;
}

// Index i decodes as row = i % 4 and column start = i - row. Example: i = 6 gives row 2 and start
// 4, so a[2], a[6], a[10] and a[14] meet b[4] to b[7], which is row 3 of a times column 2 of b.
void mat4x4mul3(mat4x4_t* dst, const mat4x4_t* a, const mat4x4_t* b) {
    for (int i = 0; i < 16; ++i) {
        int row = i % 4;
        int column = i - row;
        float val = 0;
        for (int j = 0; j < 4; ++j) val += a->m[row + 4 * j] * b->m[column + j];
        dst->m[i] = val;
    }
}

mat4x4_t mat4x4mul(mat4x4_t a, mat4x4_t b) {
    // The result is built in a local, so it may be assigned to an operand.
    mat4x4_t res;
    mat4x4mul3(&res, &a, &b);
    return res;
}

mat3x2_t mat3x2affinemul(mat3x2_t a, mat3x2_t b) {
    mat3x2_t res;
    affineMul2<2>(res.m, a.m, b.m);
    return res;
}

mat3x3_t mat3x3affinemul(mat3x3_t a, mat3x3_t b) {
    mat3x3_t res;
    affineMul2<3>(res.m, a.m, b.m);
    setAffineLastRow<3>(res.m);
    return res;
}

mat4x3_t mat4x3affinemul(mat4x3_t a, mat4x3_t b) {
    mat4x3_t res;
    affineMul3<3>(res.m, a.m, b.m);
    return res;
}

mat4x4_t mat4x4affinemul(mat4x4_t a, mat4x4_t b) {
    mat4x4_t res;
    affineMul3<4>(res.m, a.m, b.m);
    setAffineLastRow<4>(res.m);
    return res;
}

// ---- Transforms.

vec2_t mat2x2transform(mat2x2_t m, vec2_t v) {
    return vec2(el<2>(m.m, 1, 1) * v.x + el<2>(m.m, 1, 2) * v.y,
                el<2>(m.m, 2, 1) * v.x + el<2>(m.m, 2, 2) * v.y);
}

vec2_t mat3x2transform(mat3x2_t m, vec2_t v) {
    return vec2(el<2>(m.m, 1, 1) * v.x + el<2>(m.m, 1, 2) * v.y + el<2>(m.m, 1, 3),
                el<2>(m.m, 2, 1) * v.x + el<2>(m.m, 2, 2) * v.y + el<2>(m.m, 2, 3));
}

vec3_t mat3x3transform(mat3x3_t m, vec3_t v) {
    return vec3(mat3x3_11(m) * v.x + mat3x3_12(m) * v.y + mat3x3_13(m) * v.z,
                mat3x3_21(m) * v.x + mat3x3_22(m) * v.y + mat3x3_23(m) * v.z,
                mat3x3_31(m) * v.x + mat3x3_32(m) * v.y + mat3x3_33(m) * v.z);
}

vec3_t mat4x3transform(mat4x3_t m, vec3_t v) {
    const float(&a)[12] = m.m;  // columns at 0, 3, 6 and 9
    return vec3(a[0] * v.x + a[3] * v.y + a[6] * v.z + a[9],
                a[1] * v.x + a[4] * v.y + a[7] * v.z + a[10],
                a[2] * v.x + a[5] * v.y + a[8] * v.z + a[11]);
}

vec4_t mat4x4transform(mat4x4_t m, vec4_t v) {
    return vec4(mat4x4_11(m) * v.x + mat4x4_12(m) * v.y + mat4x4_13(m) * v.z + mat4x4_14(m) * v.w,
                mat4x4_21(m) * v.x + mat4x4_22(m) * v.y + mat4x4_23(m) * v.z + mat4x4_24(m) * v.w,
                mat4x4_31(m) * v.x + mat4x4_32(m) * v.y + mat4x4_33(m) * v.z + mat4x4_34(m) * v.w,
                mat4x4_41(m) * v.x + mat4x4_42(m) * v.y + mat4x4_43(m) * v.z + mat4x4_44(m) * v.w);
}

// ---- Inverses.

mat2x2_t mat2x2inverse(mat2x2_t m) {
    mat2x2_t res;
    invert2x2<2>(res.m, el<2>(m.m, 1, 1), el<2>(m.m, 1, 2), el<2>(m.m, 2, 1), el<2>(m.m, 2, 2));
    return res;
}

mat3x3_t mat3x3inverse(mat3x3_t m) {
    mat3x3_t res;
    invert3x3<3>(res.m, m.m);
    return res;
}

mat4x4_t mat4x4inverse(mat4x4_t m) {
    float a11 = mat4x4_11(m), a12 = mat4x4_12(m), a13 = mat4x4_13(m), a14 = mat4x4_14(m);
    float a21 = mat4x4_21(m), a22 = mat4x4_22(m), a23 = mat4x4_23(m), a24 = mat4x4_24(m);
    float a31 = mat4x4_31(m), a32 = mat4x4_32(m), a33 = mat4x4_33(m), a34 = mat4x4_34(m);
    float a41 = mat4x4_41(m), a42 = mat4x4_42(m), a43 = mat4x4_43(m), a44 = mat4x4_44(m);

    // Complementary 2x2 minors of columns 1-2 and 3-4, row pairs 12, 13, 14, 23, 24, 34.
    float a0 = a11 * a22 - a12 * a21;
    float a1 = a11 * a32 - a12 * a31;
    float a2 = a11 * a42 - a12 * a41;
    float a3 = a21 * a32 - a22 * a31;
    float a4 = a21 * a42 - a22 * a41;
    float a5 = a31 * a42 - a32 * a41;
    float b0 = a13 * a24 - a14 * a23;
    float b1 = a13 * a34 - a14 * a33;
    float b2 = a13 * a44 - a14 * a43;
    float b3 = a23 * a34 - a24 * a33;
    float b4 = a23 * a44 - a24 * a43;
    float b5 = a33 * a44 - a34 * a43;

    // This is a Laplace expansion over columns 1-2. Each minor of those columns pairs with the
    // columns 3-4 minor on the complementary rows, as a0 (rows 1, 2) does with b5 (rows 3, 4),
    // with alternating signs.
    float det = a0 * b5 - a1 * b4 + a2 * b3 + a3 * b2 - a4 * b1 + a5 * b0;

    // The arguments go row by row. Entry (r, c) is the cofactor of a_cr over det, its 3x3 minor
    // expanded along one column through the 2x2 minors. For example, entry (1, 1) expands rows
    // 2-4, columns 2-4 along column 2 with b5, b4 and b3.
    mat4x4_t res = mat4x4(
        (a22 * b5 - a32 * b4 + a42 * b3) / det, (-a12 * b5 + a32 * b2 - a42 * b1) / det,
        (a12 * b4 - a22 * b2 + a42 * b0) / det, (-a12 * b3 + a22 * b1 - a32 * b0) / det,
        (-a21 * b5 + a31 * b4 - a41 * b3) / det, (a11 * b5 - a31 * b2 + a41 * b1) / det,
        (-a11 * b4 + a21 * b2 - a41 * b0) / det, (a11 * b3 - a21 * b1 + a31 * b0) / det,
        (a24 * a5 - a34 * a4 + a44 * a3) / det, (-a14 * a5 + a34 * a2 - a44 * a1) / det,
        (a14 * a4 - a24 * a2 + a44 * a0) / det, (-a14 * a3 + a24 * a1 - a34 * a0) / det,
        (-a23 * a5 + a33 * a4 - a43 * a3) / det, (a13 * a5 - a33 * a2 + a43 * a1) / det,
        (-a13 * a4 + a23 * a2 - a43 * a0) / det, (a13 * a3 - a23 * a1 + a33 * a0) / det);
    return res;
}

mat3x2_t mat3x2affineinverse(mat3x2_t m) {
    mat3x2_t res;
    invert2x2<2>(res.m, el<2>(m.m, 1, 1), el<2>(m.m, 1, 2), el<2>(m.m, 2, 1), el<2>(m.m, 2, 2));
    invertTranslation2<2>(res.m, m.m);
    return res;
}

mat3x3_t mat3x3affineinverse(mat3x3_t m) {
    mat3x3_t res;
    // With R = 3 the linear block lies at indices 0, 1, 3 and 4 and the translation at 6 and 7.
    // The source's third row is not read.
    invert2x2<3>(res.m, mat3x3_11(m), mat3x3_12(m), mat3x3_21(m), mat3x3_22(m));
    invertTranslation2<3>(res.m, m.m);
    setAffineLastRow<3>(res.m);
    return res;
}

mat4x3_t mat4x3affineinverse(mat4x3_t m) {
    mat4x3_t res;
    invert3x3<3>(res.m, m.m);
    invertTranslation3<3>(res.m, m.m);
    return res;
}

mat4x4_t mat4x4affineinverse(mat4x4_t m) {
    mat4x4_t res;
    // With R = 4 the helpers step 4 floats per column, which leaves row 4 for setAffineLastRow.
    invert3x3<4>(res.m, m.m);
    invertTranslation3<4>(res.m, m.m);
    setAffineLastRow<4>(res.m);
    return res;
}

// ---- Rotation about an axis and the look-at camera.

mat3x3_t mat3x3rotate(float angle, vec3_t axis) {
    float sine = sinf(angle);
    float cosine = cosf(angle);
    float one_minus_cosine = 1 - cosine;
    // The axis is normalized, so its length does not matter. Example: axis (0, 0, 1) gives rows
    // (c, s, 0), (-s, c, 0) and (0, 0, 1), the transpose of mat3x3rotatez.
    vec3_t n = vec3norm(axis);
    float x = n.x, y = n.y, z = n.z;
    float s = sine, c = cosine, k = one_minus_cosine;
    return mat3x3(x * x * k + c, x * y * k + z * s, x * z * k - y * s,
                  x * y * k - z * s, y * y * k + c, y * z * k + x * s,
                  x * z * k + y * s, y * z * k - x * s, z * z * k + c);
}

mat3x3_t mat3x3inverselookat(vec3_t eye, vec3_t center, vec3_t up) {
    // right = up x backward and the recomputed up = backward x right give perpendicular unit axes
    // when up is not parallel to the view. Example: eye (0, 0, 5), center at the origin and up (0,
    // 1, 0) give backward (0, 0, 1), right (1, 0, 0) and up (0, 1, 0), which is the identity.
    vec3_t backward = vec3norm(vec3sub(eye, center));
    vec3_t right = vec3norm(vec3cross(up, backward));
    vec3_t actualup = vec3norm(vec3cross(backward, right));
    return mat3x3cols(right, actualup, backward);
}
