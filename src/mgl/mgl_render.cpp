#include "mgl/mgl_render.h"

#include "mgl/mgl_matrix.h"

namespace {

// Global transform and the divide: all four components times 1 / w, so w * (1 / w) stays
// as computed, not replaced by 1.
inline vec4_t mglDivided(vec4_t p) {
    vec4_t c = mat4x4transform(_global_transform_matrix, p);
    float wRec = 1.0f / c.w;
    return vec4(c.x * wRec, c.y * wRec, c.z * wRec, c.w * wRec);
}

inline bool mglOutside(float x, float y, float z) {
    return x < static_cast<float>(_viewport_window.x_min) ||
           x > static_cast<float>(_viewport_window.x_max) ||
           y < static_cast<float>(_viewport_window.y_min) ||
           y > static_cast<float>(_viewport_window.y_max) || z < 0.0f || z > 1.0f;
}

}  // namespace

gl_vertex_t _transformAndPerspectiveDivide(gl_vertex_t vertex) {
    vec4_t s = mat4x4transform(_viewport_matrix, mglDivided(vertex.point));
    return gl_vertex_t{s, vertex.color};
}

gl_vertex3_t _transformAndPerspectiveDivide3(gl_vertex_t vertex) {
    vec4_t c = mglDivided(vertex.point);
    return gl_vertex3_t{vec3(c.x, c.y, c.z), vertex.color};
}

gl_vertex_t _perspectiveDiv(gl_vertex_t vertex) {
    float wRec = 1.0f / vertex.point.w;
    return mglVertex3f(vertex.point.x * wRec, vertex.point.y * wRec, vertex.point.z * wRec,
                       vertex.color);
}

bool _clipPoint(vec4_t point) { return mglOutside(point.x, point.y, point.z); }

bool _clipPoint3(vec3_t point) { return mglOutside(point.x, point.y, point.z); }
