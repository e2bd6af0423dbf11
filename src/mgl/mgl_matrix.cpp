/*
 * Holds the line renderer's transform state as globals, together with the operations that write
 * and read it. Each setter of model-view or projection copies its matrix in and then rebuilds the
 * global transform through mgl_update_transform_matrix, so the renderer always sees the product of
 * the latest pair. mglSetViewport writes only the viewport matrix and window, because the viewport
 * is applied after the divide by w. mglMatrixInit should run first, since the viewport setter
 * leaves unwritten entries as they were.
 */
#include "mgl/mgl_matrix.h"

#include <math.h>

mat4x4_t _modelview_matrix;
mat4x4_t _projection_matrix;
mat4x4_t _viewport_matrix;
mat4x4_t _global_transform_matrix;
viewport_window_t _viewport_window;

namespace {

// i % 5 == 0 picks indices 0, 5, 10 and 15, the diagonal of a 4x4 matrix in either storage order.
void mglSetIdentity(mat4x4_t* matrix) {
    for (int i = 0; i < 16; ++i) matrix->m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

void mglCopyMatrix(mat4x4_t* dst, const mat4x4_t* src) {
    for (int i = 0; i < 16; ++i) dst->m[i] = src->m[i];
}

}  // namespace

// Resets the projection and model-view to the identity, so the global transform starts as the
// identity too. The window stays empty until mglSetViewport.
void mglMatrixInit(void) {
    mglSetIdentity(&_modelview_matrix);
    mglSetIdentity(&_projection_matrix);
    mglSetIdentity(&_viewport_matrix);
    mglSetIdentity(&_global_transform_matrix);
    _viewport_window.x_min = 0;
    _viewport_window.y_min = 0;
    _viewport_window.x_max = 0;
    _viewport_window.y_max = 0;
}

// The product P * MV applies the model-view to a point first and the projection second.
void mgl_update_transform_matrix(void) {
    mat4x4_t transform = mat4x4mul(_projection_matrix, _modelview_matrix);
    mglCopyMatrix(&_global_transform_matrix, &transform);
}

void mglSetModelview(const mat4x4_t* matrix) {
    mglCopyMatrix(&_modelview_matrix, matrix);
    mgl_update_transform_matrix();
}

void mglSetProjection(const mat4x4_t* matrix) {
    mglCopyMatrix(&_projection_matrix, matrix);
    mgl_update_transform_matrix();
}

// Example for (0, 0, 280, 200): hw = 140, hh = 100, tx = 140 and ty = 100. Divided x = -1 maps to
// column 0 and +1 to column 280, and z is mapped as 0.5 * z + 0.5, so -1..1 becomes 0..1.
void mglSetViewport(int x, int y, int width, int height) {
    _viewport_window.x_min = x;
    _viewport_window.y_min = y;
    _viewport_window.x_max = x + width;
    _viewport_window.y_max = y + height;

    float hw = static_cast<float>(width) * 0.5f;
    float hh = static_cast<float>(height) * 0.5f;
    float tx = hw + static_cast<float>(x);
    float ty = hh + static_cast<float>(y);

    // Written at the row-by-row positions of a11, a14, a22, a24, a33, a34, a44, then
    // transposed into column order. The entries not written keep what the last call left.
    float* m = _viewport_matrix.m;
    m[0] = hw;
    m[3] = tx;
    m[5] = hh;
    m[7] = ty;
    m[10] = 0.5f;
    m[11] = 0.5f;
    m[15] = 1.0f;
    _viewport_matrix = mat4x4transpose(_viewport_matrix);
}

// m[14] = -1 carries -z into w, and the later divide by w gives the perspective. Right must differ
// from left, top from bottom, and far from near, or a division by zero follows.
void mglSetFrustumProjection(float left, float right, float bottom, float top, float zNear,
                             float zFar) {
    const float l = left, r = right, b = bottom, t = top, n = zNear, f = zFar;
    float* m = _projection_matrix.m;
    for (int i = 0; i < 16; ++i) m[i] = 0.0f;
    m[0] = (n + n) / (r - l);
    m[2] = (r + l) / (r - l);
    m[5] = (n + n) / (t - b);
    m[6] = (t + b) / (t - b);
    m[10] = -(f + n) / (f - n);
    m[11] = ((f * n) * -2.0f) / (f - n);
    m[14] = -1.0f;
    mgl_update_transform_matrix();
}

// Example with 45 degrees, aspect 1.4 and near 2.5: angle ≈ 0.3927 rad, tan ≈ 0.4142, ymax ≈
// 1.0355 and xmax ≈ 1.4497.
void mglSetPerspectiveProjection(float fovAngle, float aspectRatio, float zNear, float zFar) {
    // Half the vertical field of view in radians, in double precision.
    float angle = static_cast<float>(static_cast<double>(fovAngle) * 3.141592653589793 / 360.0);
    float ymax = tanf(angle) * zNear;
    float xmax = ymax * aspectRatio;
    mglSetFrustumProjection(-xmax, xmax, -ymax, ymax, zNear, zFar);
}

// Scales the box to -1..1 without a perspective term, so w stays 1.
void mglSetOrthoProjection(float left, float right, float bottom, float top, float zNear,
                           float zFar) {
    const float l = left, r = right, b = bottom, t = top, n = zNear, f = zFar;
    float* m = _projection_matrix.m;
    for (int i = 0; i < 16; ++i) m[i] = 0.0f;
    m[0] = 2.0f / (r - l);
    m[3] = (r + l) / (r - l);
    m[5] = 2.0f / (t - b);
    m[7] = (t + b) / (t - b);
    m[10] = -2.0f / (f - n);
    m[11] = (f + n) / (f - n);
    m[15] = 1.0f;
    mgl_update_transform_matrix();
}

// The getters copy the matrix out into storage that the caller provides.
void mglGetModelview(mat4x4_t* matrix) { mglCopyMatrix(matrix, &_modelview_matrix); }

void mglGetProjection(mat4x4_t* matrix) { mglCopyMatrix(matrix, &_projection_matrix); }

void mglGetViewport(mat4x4_t* matrix) { mglCopyMatrix(matrix, &_viewport_matrix); }
