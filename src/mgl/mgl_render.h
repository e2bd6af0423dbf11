// Line and point rendering through the transform state: global transform, divide by w,
// viewport. Nothing is clipped: callers keep every projected end point inside the frame.
#pragma once

#include <stdint.h>

#include "mgl/mgl_line.h"
#include "mgl/mgl_vertex.h"

// Screen-space vertex (viewport applied), colour unchanged.
gl_vertex_t _transformAndPerspectiveDivide(gl_vertex_t vertex);
// The divided point before the viewport mapping, colour unchanged.
gl_vertex3_t _transformAndPerspectiveDivide3(gl_vertex_t vertex);
// The vertex divided by its own w, which becomes 1.
gl_vertex_t _perspectiveDiv(gl_vertex_t vertex);
// True when the point lies outside the viewport window or outside z 0..1. A point on a
// bound is inside; w is not looked at; NaN is never outside.
bool _clipPoint(vec4_t point);
bool _clipPoint3(vec3_t point);
