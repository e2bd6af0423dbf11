// Line and point rendering through the transform state: global transform, divide by w,
// viewport. mglRenderLines does not clip: its callers keep every projected end point inside
// the frame; mglRenderLinesClipped serves a model that may leave it.
#pragma once

#include <stdint.h>

#include "mgl/mgl_line.h"
#include "mgl/mgl_vertex.h"

// Projects both end points of each record, in array order, and draws the line between them
// with the anti-aliased colour line; a later line stands over an earlier one. An end point
// with w = 0 lands on (0, 0).
void mglRenderLines(uint8_t* framebuffer, gl_line_t* lineArray, uint32_t numLines);
// The same lines, but a line whose end points leave the resx x resy frame of the video record
// is drawn with only its pixels inside the frame stored.
void mglRenderLinesClipped(uint8_t* framebuffer, gl_line_t* lineArray, uint32_t numLines);
// One pixel of value 240 per vertex, whatever its colour.
void mglRenderPoints(uint8_t* framebuffer, gl_vertex_t* vertexArray, uint32_t numVertices);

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
