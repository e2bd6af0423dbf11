#include "mgl/mgl_render.h"

#include "effects/line.h"
#include "effects/simple.h"
#include "mgl/mgl_matrix.h"
#include "video/video.h"

namespace {

// Global transform and the divide: all four components times 1 / w, so w * (1 / w) stays
// as computed, not replaced by 1.
inline vec4_t mglDivided(vec4_t p) {
    vec4_t c = mat4x4transform(_global_transform_matrix, p);
    float wRec = 1.0f / c.w;
    return vec4(c.x * wRec, c.y * wRec, c.z * wRec, c.w * wRec);
}

// Divided point through the viewport: x is the screen column, y the row.
inline vec4_t mglScreen(vec4_t p) { return mat4x4transform(_viewport_matrix, mglDivided(p)); }

// Float to int32 as the FPU's conversion does it: truncation toward zero, NaN gives 0,
// values beyond the range saturate.
inline int32_t mglToInt32(float v) {
    if (v != v) return 0;
    if (v >= 2147483648.0f) return INT32_MAX;
    if (v < -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(v);
}

// The same into uint32: negative values and NaN give 0.
inline uint32_t mglToUint32(float v) {
    if (!(v > 0.0f)) return 0;
    if (v >= 4294967296.0f) return UINT32_MAX;
    return static_cast<uint32_t>(v);
}

// The low 16 bits, as a signed value.
inline int16_t mglLow16(int32_t v) {
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(v)));
}

inline bool mglOutside(float x, float y, float z) {
    return x < static_cast<float>(_viewport_window.x_min) ||
           x > static_cast<float>(_viewport_window.x_max) ||
           y < static_cast<float>(_viewport_window.y_min) ||
           y > static_cast<float>(_viewport_window.y_max) || z < 0.0f || z > 1.0f;
}

// Both end points of a line as the pixel coordinates the rasteriser takes.
struct ScreenLine {
    int16_t pixel_Ax, pixel_Ay, pixel_Bx, pixel_By;
};

inline ScreenLine mglProjectLine(const gl_line_t& line) {
    vec4_t a = mglScreen(line.pointA);
    vec4_t b = mglScreen(line.pointB);
    return ScreenLine{mglLow16(mglToInt32(a.x)), mglLow16(mglToInt32(a.y)), mglLow16(mglToInt32(b.x)),
                      mglLow16(mglToInt32(b.y))};
}

inline bool mglInFrame(int16_t x, int16_t y) {
    return (uint16_t)x < videoInstance.resx && (uint16_t)y < videoInstance.resy;
}

}  // namespace

void mglRenderLines(uint8_t* framebuffer, gl_line_t* lineArray, uint32_t numLines) {
    for (uint32_t i = 0; i < numLines; ++i) {
        const gl_line_t& line = lineArray[i];
        const ScreenLine p = mglProjectLine(line);
        drawWuLineColor(framebuffer, p.pixel_Ax, p.pixel_Ay, p.pixel_Bx, p.pixel_By, line.color.r,
                        line.color.g, line.color.b);
    }
}

void mglRenderLinesClipped(uint8_t* framebuffer, gl_line_t* lineArray, uint32_t numLines) {
    for (uint32_t i = 0; i < numLines; ++i) {
        const gl_line_t& line = lineArray[i];
        const ScreenLine p = mglProjectLine(line);
        // A line's pixels lie in the rectangle its end points span.
        if (mglInFrame(p.pixel_Ax, p.pixel_Ay) && mglInFrame(p.pixel_Bx, p.pixel_By))
            drawWuLineColor(framebuffer, p.pixel_Ax, p.pixel_Ay, p.pixel_Bx, p.pixel_By, line.color.r,
                            line.color.g, line.color.b);
        else
            drawWuLineColorClipped(framebuffer, p.pixel_Ax, p.pixel_Ay, p.pixel_Bx, p.pixel_By,
                                   line.color.r, line.color.g, line.color.b);
    }
}

void mglRenderPoints(uint8_t* framebuffer, gl_vertex_t* vertexArray, uint32_t numVertices) {
    for (uint32_t i = 0; i < numVertices; ++i) {
        vec4_t s = mglScreen(vertexArray[i].point);
        uint16_t x = static_cast<uint16_t>(mglToUint32(s.x));
        uint16_t y = static_cast<uint16_t>(mglToUint32(s.y));
        drawPixel(framebuffer, x, y, 240);
    }
}

gl_vertex_t _transformAndPerspectiveDivide(gl_vertex_t vertex) {
    return gl_vertex_t{mglScreen(vertex.point), vertex.color};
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
