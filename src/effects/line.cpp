// Line rasterisers.
#include "effects/line.h"

#include <math.h>

#include "arm_math.h"
#include "effects/simple.h"
#include "video/video.h"

namespace {

// Pixel stores of the Wu lines: every pixel, or only those inside the resx x resy frame.
struct FrameStore {
    uint8_t* target;
    uint16_t resx;
    // Widening to 32 bits keeps y * resx from wrapping: y 300 at resx 320 gives 96000.
    void operator()(int16_t x, int16_t y, uint8_t v) const { target[(int32_t)x + (int32_t)y * (int32_t)resx] = v; }
};

struct ClippedFrameStore {
    uint8_t* target;
    uint16_t resx;
    uint16_t resy;
    void operator()(int16_t x, int16_t y, uint8_t v) const {
        // The uint16_t cast turns a negative coordinate into a large one, so one comparison per
        // axis rejects both sides: x -1 becomes 65535 and fails x < resx.
        if ((uint16_t)x < resx && (uint16_t)y < resy) target[(int32_t)x + (int32_t)y * (int32_t)resx] = v;
    }
};

// Pixel bytes of a colour line: full colour at the ends and on the special lines, the colour
// dimmed to level L on the weighted pairs.
struct ColorShade {
    // full is the undimmed packed byte from colorShade, stored at the end points and on the
    // unweighted lines.
    uint8_t full;
    uint8_t r, g, b;
    uint8_t operator()(unsigned level) const {
        // Row level of colorDim maps each channel to its dimmed value, and the three results are
        // packed like full.
        const uint8_t* row = colorDim[level];
        return (uint8_t)(row[r] + 8 * row[g] + 64 * row[b]);
    }
};

// Intensity levels as pixel bytes.
struct LevelShade {
    // full is 7 for drawWuLine, the highest level.
    uint8_t full;
    uint8_t operator()(unsigned level) const { return (uint8_t)level; }
};

// Wu's line with a 16-bit accumulator; the two pixels of a step share the eight levels.
template <typename Shade, typename Store>
void wuLine(const Store& store, int16_t x0, int16_t y0, int16_t x1, int16_t y1, const Shade& shade) {
    // After the swap every branch steps y by +1 only; the horizontal direction is carried by xDir.
    if (y0 > y1) {  // run top to bottom
        int16_t t = y0;
        y0 = y1;
        y1 = t;
        t = x0;
        x0 = x1;
        x1 = t;
    }
    // Both end points get full colour: the start here, the end after the weighted loops.
    store(x0, y0, shade.full);

    int16_t xDir = 1;
    int16_t dx = (int16_t)(x1 - x0);
    if (dx < 0) {
        xDir = -1;
        dx = (int16_t)-dx;
    }
    const int16_t dy = (int16_t)(y1 - y0);

    // Horizontal (or a single point), vertical and exact diagonal: no weighting.
    if (dy == 0) {
        // dx steps after the start pixel end on x1; a single point draws just the start pixel.
        for (int16_t i = 0; i < dx; i++) {
            x0 = (int16_t)(x0 + xDir);
            store(x0, y0, shade.full);
        }
        return;
    }
    if (dx == 0) {
        for (int16_t i = 0; i < dy; i++) {
            y0 = (int16_t)(y0 + 1);
            store(x0, y0, shade.full);
        }
        return;
    }
    // A 45-degree line would need errorAdj 65536, which wraps to 0 in 16 bits and would never step
    // x, hence its own loop.
    if (dx == dy) {
        for (int16_t i = 0; i < dy; i++) {
            x0 = (int16_t)(x0 + xDir);
            y0 = (int16_t)(y0 + 1);
            store(x0, y0, shade.full);
        }
        return;
    }

    // errorAcc is the drift along the minor axis in 1/65536 pixel.
    uint16_t errorAcc = 0;
    if (dy > dx) {
        // The minor step per major step in 1/65536: dx 1, dy 4 gives 16384.
        const uint16_t errorAdj = (uint16_t)(((uint32_t)dx << 16) / (uint32_t)dy);
        // Runs dy - 1 times, over the pixels strictly between the end points.
        for (int16_t i = 1; i < dy; i++) {
            const uint16_t errorAccTemp = errorAcc;
            errorAcc = (uint16_t)(errorAcc + errorAdj);
            // A wrap of the 16-bit accumulator means a whole pixel was crossed, so x moves one
            // column.
            if (errorAcc <= errorAccTemp) x0 = (int16_t)(x0 + xDir);
            y0 = (int16_t)(y0 + 1);
            // The top three bits are the weight 0..7: errorAcc 49152 gives 6, so the pixel on the
            // line gets level 1 and its neighbour level 6.
            const unsigned weighting = errorAcc >> 13;
            store(x0, y0, shade(7 - weighting));
            store((int16_t)(x0 + xDir), y0, shade(weighting));
        }
    } else {
        // Same scheme with the axes swapped: x steps every time, y only on a wrap, and the paired
        // pixel is the one below.
        const uint16_t errorAdj = (uint16_t)(((uint32_t)dy << 16) / (uint32_t)dx);
        for (int16_t i = 1; i < dx; i++) {
            const uint16_t errorAccTemp = errorAcc;
            errorAcc = (uint16_t)(errorAcc + errorAdj);
            if (errorAcc <= errorAccTemp) y0 = (int16_t)(y0 + 1);
            x0 = (int16_t)(x0 + xDir);
            const unsigned weighting = errorAcc >> 13;
            store(x0, y0, shade(7 - weighting));
            store(x0, (int16_t)(y0 + 1), shade(weighting));
        }
    }
    store(x1, y1, shade.full);
}

// The dimming table has eight columns: a larger channel value is looked up as 7.
inline ColorShade colorShade(uint8_t r, uint8_t g, uint8_t b) {
    // full packs the unclamped channels, so r 7, g 7, b 3 give 7 + 56 + 192 = 255; the clamped
    // copies only index the dimming table.
    return ColorShade{(uint8_t)(r + 8 * g + 64 * b), (uint8_t)(r < 8 ? r : 7), (uint8_t)(g < 8 ? g : 7),
                      (uint8_t)(b < 8 ? b : 7)};
}

}  // namespace

void drawWuLineColor(uint8_t* target, int16_t x0, int16_t y0, int16_t x1, int16_t y1, uint8_t r, uint8_t g,
                     uint8_t b) {
    wuLine(FrameStore{target, videoInstance.resx}, x0, y0, x1, y1, colorShade(r, g, b));
}

void drawWuLineColorClipped(uint8_t* target, int16_t x0, int16_t y0, int16_t x1, int16_t y1, uint8_t r,
                            uint8_t g, uint8_t b) {
    // Same geometry as drawWuLineColor; only the store decides which pixels reach memory.
    wuLine(ClippedFrameStore{target, videoInstance.resx, videoInstance.resy}, x0, y0, x1, y1,
           colorShade(r, g, b));
}

void drawWuLine(uint8_t* target, int16_t x0, int16_t y0, int16_t x1, int16_t y1) {
    // Level 7 is written where the colour version writes full colour.
    wuLine(FrameStore{target, videoInstance.resx}, x0, y0, x1, y1, LevelShade{7});
}

void drawLine(uint8_t* target, uint16_t xstart, uint16_t ystart, uint16_t xend, uint16_t yend, uint8_t color) {
    // Differences are taken in 32 bits so uint16_t coordinates cannot wrap.
    int32_t dx = (int32_t)xend - xstart;
    int32_t dy = (int32_t)yend - ystart;
    const int32_t incx = sgn(dx);
    const int32_t incy = sgn(dy);
    if (dx < 0) dx = -dx;
    if (dy < 0) dy = -dy;

    // pdx and pdy are the straight step along the longer axis; es is the shorter distance, el the
    // longer.
    int32_t pdx, pdy, es, el;
    if (dx > dy) {
        pdx = incx;
        pdy = 0;
        es = dy;
        el = dx;
    } else {
        pdx = 0;
        pdy = incy;
        es = dx;
        el = dy;
    }
    int32_t x = xstart;
    int32_t y = ystart;
    // Starting at el / 2 centres the diagonal steps: dx 4, dy 2 draws (0,0), (1,0), (2,1), (3,1),
    // (4,2).
    int32_t err = el / 2;
    drawPixel(target, (uint16_t)x, (uint16_t)y, color);
    // el steps after the start pixel end on the end point; equal end points draw one pixel.
    for (int32_t t = 0; t < el; t++) {
        err -= es;
        if (err < 0) {
            err += el;
            x += incx;
            y += incy;
        } else {
            x += pdx;
            y += pdy;
        }
        drawPixel(target, (uint16_t)x, (uint16_t)y, color);
    }
}

void DrawPixelD(uint8_t* target, float distance) {
    // t falls from 1 at distance 0 to 0 at 1.5 pixels; level is 7 t squared, so distance 0 gives 7
    // and 0.75 gives 1.75, stored as 1.
    const float t = 1.0f - distance * 0.6667f;
    float level = 7.0f * t * t;
    if (!(level < 256.0f)) level = 0.0f;  // not a number or infinite: off
    *target = (uint8_t)level;
}

void drawLineAA(uint8_t* target, int16_t x0, int16_t y0, int16_t x1, int16_t y1) {
    const int16_t resx = (int16_t)videoInstance.resx;
    // Pixel address as an offset from target, so no pointer is formed outside the buffer.
    int32_t addr = (int32_t)x0 + (int32_t)y0 * resx;
    const int16_t dx = (int16_t)(x1 - x0);
    const int16_t dy = (int16_t)(y1 - y0);
    const uint16_t dxabs = iabs(dx);
    const uint16_t dyabs = iabs(dy);

    int16_t du, dv, uincr, vincr;
    // u is the major axis, stepped each iteration, v the minor one; steps are byte offsets, so a y
    // step is plus or minus resx.
    if (dxabs > dyabs) {
        du = (int16_t)dxabs;
        dv = (int16_t)dyabs;
        uincr = dx < 0 ? -1 : 1;
        vincr = dy < 0 ? (int16_t)-resx : resx;
    } else {
        du = (int16_t)dyabs;
        dv = (int16_t)dxabs;
        uincr = dy < 0 ? (int16_t)-resx : resx;
        vincr = dx < 0 ? -1 : 1;
    }

    // d is Bresenham's decision variable; incrS and incrD are its changes on a straight and a
    // diagonal step.
    int16_t d = (int16_t)(2 * dv - du);
    const int16_t incrS = (int16_t)(2 * dv);
    const int16_t incrD = (int16_t)(2 * (dv - du));
    // twovdu is the numerator of the centre pixel's signed distance from the line; invD turns it
    // into pixels.
    int16_t twovdu = 0;

    // The squared length in 32 bits, so du up to 32767 fits.
    const int32_t sum = (int32_t)du * du + (int32_t)dv * dv;
    if (sum == 0) {
        // A single point has no direction and no finite distance: all three pixels are off.
        target[addr] = 0;
        target[addr + vincr] = 0;
        target[addr - vincr] = 0;
        return;
    }
    float32_t sqrtdudv;
    arm_sqrt_f32((float32_t)sum, &sqrtdudv);
    // invD is 1 / (2 sqrt(du² + dv²)): du 4, dv 3 give 1/10.
    const float invD = (float)(1.0 / (2.0 * (double)sqrtdudv));
    // The distance of a side pixel when the centre lies on the line: du / length, 0.8 in that
    // example.
    const float invD2du = 2.0f * ((float)du * invD);

    // du + 1 iterations, so both end points are drawn.
    for (int32_t i = 0; i <= du; i++) {
        const float s = (float)twovdu * invD;
        DrawPixelD(target + addr, fabsf(s));
        // The side pixels are one minor step either way, nearer or farther than invD2du by the
        // centre's signed distance s.
        DrawPixelD(target + addr + vincr, invD2du - s);
        DrawPixelD(target + addr - vincr, invD2du + s);
        if (d < 0) {
            twovdu = (int16_t)(d + du);
            d = (int16_t)(d + incrS);
        } else {
            twovdu = (int16_t)(d - du);
            d = (int16_t)(d + incrD);
            // A diagonal step also moves one minor step.
            addr += vincr;
        }
        addr += uincr;
    }
}
