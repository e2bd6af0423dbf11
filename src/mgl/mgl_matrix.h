// Transform state of the line renderer: model-view, projection, viewport and the global
// transform P * MV that every end point goes through.
#pragma once

#include "vecmath/matrix.h"

// The viewport rectangle; x_max and y_max lie one past the last column and row.
struct viewport_window_t {
    int x_min;
    int y_min;
    int x_max;
    int y_max;
};

// All zero until mglMatrixInit. The renderer reads these; only the operations below write.
extern mat4x4_t _modelview_matrix;
extern mat4x4_t _projection_matrix;
extern mat4x4_t _viewport_matrix;
extern mat4x4_t _global_transform_matrix;
extern viewport_window_t _viewport_window;

// All four matrices the identity, the window {0, 0, 0, 0}.
void mglMatrixInit(void);

void mglSetModelview(const mat4x4_t* matrix);
void mglSetProjection(const mat4x4_t* matrix);

// Maps divided x, y in -1..1 to columns x..x + width and rows y..y + height (rows count
// down, no flip). Leaves the global transform alone.
void mglSetViewport(int x, int y, int width, int height);

void mglSetFrustumProjection(float left, float right, float bottom, float top, float zNear,
                             float zFar);
// fovAngle: vertical field of view in degrees.
void mglSetPerspectiveProjection(float fovAngle, float aspectRatio, float zNear, float zFar);
void mglSetOrthoProjection(float left, float right, float bottom, float top, float zNear,
                           float zFar);

void mglGetModelview(mat4x4_t* matrix);
void mglGetProjection(mat4x4_t* matrix);
void mglGetViewport(mat4x4_t* matrix);

// _global_transform_matrix = P * MV.
void mgl_update_transform_matrix(void);
