// The line-cube scene.
#include "scenes/lineCubeScene.h"

#include "effects/simple.h"
#include "mgl/mgl_matrix.h"
#include "mgl/mgl_render.h"
#include "video/video.h"

// Each cube writes 12 records starting at its own c index: 0, 12, 24, 36, 48, 60 and 72 for the
// seven cubes. Records that no cube has written yet stay all zero.
gl_line_t _modelLineArray[kModelLines];
vec3_t _lCeyePosition;
vec3_t _lCcenterPosition;
vec3_t _lCupVector;
mat4x4_t _lCviewMatrix;

sc_cube cube1, cube2, cube3, cube4, cube5, cube6, cube7;
gl_color black, blue, red;
uint8_t sceneLineCubeInited;
uint32_t sceneLineCubeClock;
float _lClineCubeRotation;
float _rotationOffset;
bool isRotate;
// Zero-initialised as a global. Every cue time is counted from this value.
int32_t timeOffset;

namespace {

// A paint cue rewrites a cube's lines, a rotate cue starts the spin, and an offset cue sets the
// added angle.
enum e_cubeCue : uint8_t { CUE_PAINT, CUE_ROTATE, CUE_OFFSET };

// One entry of the choreography: fires while the clock is above timeOffset + time.
struct t_cubeCue {
    uint32_t time;
    e_cubeCue kind;
    const sc_cube* cube;     // CUE_PAINT
    const gl_color* color;   // CUE_PAINT: nullptr paints the cube in its own colour
    float offset;            // CUE_OFFSET
};

// With no colour given, the cube is drawn in its own colour.
constexpr t_cubeCue paint(uint32_t time, const sc_cube* cube, const gl_color* color = nullptr) {
    return t_cubeCue{time, CUE_PAINT, cube, color, 0.0f};
}

constexpr t_cubeCue offset(uint32_t time, float value) {
    return t_cubeCue{time, CUE_OFFSET, nullptr, nullptr, value};
}

// In list order, not time order: a later entry wins over an earlier one in the same frame
// (6 undoes 5 from 2750 on, 17 undoes 13 to 16 for good).
constexpr t_cubeCue kCues[] = {
    paint(2500, &cube1, &black),
    paint(2550, &cube1),
    paint(2650, &cube1, &black),
    paint(2700, &cube1),
    paint(2750, &cube1, &black),
    paint(2730, &cube1),
    paint(2760, &cube1, &black),
    paint(2800, &cube1),
    paint(3500, &cube2),
    paint(3530, &cube2, &black),
    paint(3560, &cube2, &blue),
    paint(3590, &cube2, &black),
    paint(3620, &cube2, &red),
    paint(3650, &cube2, &blue),
    paint(3680, &cube2, &red),
    paint(3700, &cube2, &blue),
    paint(3620, &cube2),
    t_cubeCue{4000, CUE_ROTATE, nullptr, nullptr, 0.0f},
    offset(6500, 0.5f),
    offset(6550, 0.0f),
    offset(6600, 0.5f),
    offset(6650, 0.0f),
    offset(6700, 0.5f),
    offset(6750, 0.0f),
    offset(6800, 0.5f),
    offset(6850, 0.0f),
    offset(6900, 0.5f),
    offset(6950, 0.0f),
    paint(8000, &cube3),
    paint(10000, &cube4),
    paint(11000, &cube5),
    paint(11700, &cube6),
    paint(12200, &cube7),
};
// Keeps the list length in step with the choreography it documents.
static_assert(sizeof kCues / sizeof kCues[0] == 33, "the choreography has 33 entries");

inline gl_line_t cubeLine(vec4_t a, vec4_t b, gl_color color) { return gl_line_t{a, b, color}; }

}  // namespace

// h is half an edge. For cube1, s = 20 gives h = 2, so the cube spans -2..2 on every axis. Lines
// go to counter..counter + 11, so counter plus 11 must stay below kModelLines.
void defineCubeValues(int counter, float x, float y, float z, float s, gl_color color) {
    const float h = 0.1f * s;
    const float x0 = x - h, x1 = x + h;
    const float y0 = y - h, y1 = y + h;
    const float z0 = z - h, z1 = z + h;
    // Corners by the signs of their offsets: n for -h, p for +h, in x, y, z order.
    const vec4_t nnn = vec4(x0, y0, z0, 1.0f), pnn = vec4(x1, y0, z0, 1.0f);
    const vec4_t npn = vec4(x0, y1, z0, 1.0f), ppn = vec4(x1, y1, z0, 1.0f);
    const vec4_t nnp = vec4(x0, y0, z1, 1.0f), pnp = vec4(x1, y0, z1, 1.0f);
    const vec4_t npp = vec4(x0, y1, z1, 1.0f), ppp = vec4(x1, y1, z1, 1.0f);
    gl_line_t* l = &_modelLineArray[counter];
    // The face at the low z, the face at the high z, the four edges between them.
    l[0] = cubeLine(nnn, pnn, color);
    l[1] = cubeLine(nnn, npn, color);
    l[2] = cubeLine(pnn, ppn, color);
    l[3] = cubeLine(npn, ppn, color);
    l[4] = cubeLine(nnp, pnp, color);
    l[5] = cubeLine(nnp, npp, color);
    l[6] = cubeLine(pnp, ppp, color);
    l[7] = cubeLine(npp, ppp, color);
    l[8] = cubeLine(nnn, nnp, color);
    l[9] = cubeLine(pnn, pnp, color);
    l[10] = cubeLine(npn, npp, color);
    l[11] = cubeLine(ppn, ppp, color);
}

void defineCube(sc_cube cube) { defineCubeValues(cube.c, cube.x, cube.y, cube.z, cube.s, cube.color); }

void defineCubeCol(sc_cube cube, gl_color color) {
    defineCubeValues(cube.c, cube.x, cube.y, cube.z, cube.s, color);
}

// This only fills the records. A cube's lines appear once defineCube or a paint cue writes them.
void initCubes(void) {
    cube1 = Cube(72, 0.0f, 0.0f, 0.0f, 20.0f, mglColor(0, 0, 7));
    cube2 = Cube(12, 0.0f, 0.0f, 0.5f, 4.0f, mglColor(0, 7, 0));
    cube3 = Cube(24, 0.0f, 1.2f, -0.5f, 6.0f, mglColor(7, 0, 0));
    cube4 = Cube(36, 1.3f, -0.4f, 0.0f, 8.0f, mglColor(2, 4, 6));
    cube5 = Cube(48, 1.0f, 0.5f, 0.5f, 3.0f, mglColor(1, 3, 7));
    cube6 = Cube(60, -1.0f, 0.5f, -0.5f, 10.0f, mglColor(3, 7, 0));
    cube7 = Cube(0, -1.0f, -1.0f, 0.0f, 12.0f, mglColor(0, 3, 2));
}

// mglMatrixInit runs before the viewport and projection are set, because it resets both. The
// clock, the rotation angle and the offset are not reset, so a second set-up continues from their
// old values.
void sceneLineCubeInit(void) {
    black = mglColor(0, 0, 0);
    blue = mglColor(0, 0, 7);
    red = mglColor(7, 0, 0);
    initCubes();
    videoMode(V280x200x8VD);
    videoInstance.switchToColorAtLine[0] = 0;
    videoInstance.switchToBwAtLine[0] = 0;
    videoInstance.switchToColorAtLineSize = 1;
    videoInstance.switchToBwAtLineSize = 0;
    mglMatrixInit();
    mglSetViewport(0, 0, 280, 200);
    mglSetPerspectiveProjection(45.0f, 1.4f, 2.5f, 20.0f);
    _lCeyePosition = vec3(2.0f, 2.0f, 2.7f);
    _lCcenterPosition = vec3(0.0f, 0.0f, 0.0f);
    _lCupVector = vec3(0.0f, -1.0f, 0.0f);
    // The eye sits at (2, 2, 2.7) looking at the origin, with up along -y.
    _lCviewMatrix = mat4x4lookat(_lCeyePosition, _lCcenterPosition, _lCupVector);
    // Only cube1 is written at first, so the others stay empty records until their paint cues
    // fire.
    defineCube(cube1);
    sceneLineCubeInited = 1;
    isRotate = false;
}

void sceneLineCubeUninit(void) { sceneLineCubeInited = 0; }

// Every frame replays each cue whose time has passed, in list order. Example at clock 2755:
// cube1's cue at 2750 paints it black, then its cue at 2730 repaints it in its own colour, which
// undoes the black. At exactly 2500 nothing fires, because the test is strict.
void setTimer(void) {
    for (const t_cubeCue& cue : kCues) {
        if (!(sceneLineCubeClock > (uint32_t)timeOffset + cue.time)) continue;
        switch (cue.kind) {
            case CUE_PAINT:
                if (cue.color)
                    defineCubeCol(*cue.cube, *cue.color);
                else
                    defineCube(*cue.cube);
                break;
            case CUE_ROTATE:
                isRotate = true;
                break;
            case CUE_OFFSET:
                _rotationOffset = cue.offset;
                break;
        }
    }
}

void sceneLineCubeCalc(uint16_t timeGone) {
    // At 0.0031 rad per ms, one second of show time turns the cubes about 3.1 rad. The sum is
    // formed in double and stored as float.
    if (isRotate) _lClineCubeRotation = (float)((double)_lClineCubeRotation + (double)timeGone * 0.0031);
    // Between 6500 and 6999 the offset cues alternate 0.5 and 0 every 50 ms, which makes the cube
    // jump in 0.5 rad steps.
    const float a = _lClineCubeRotation + _rotationOffset;
    const mat4x4_t modelMatrix = mat4x4rotatex(a);
    const mat4x4_t modelMatrixy = mat4x4rotatey(a);
    const mat4x4_t mvMatrix = mat4x4mul(_lCviewMatrix, modelMatrix);
    // MV = view * Rx * Ry, so the y rotation acts on the points first.
    const mat4x4_t mvMatrix2 = mat4x4mul(mvMatrix, modelMatrixy);
    mglSetModelview(&mvMatrix2);
}

void sceneLineCubeDraw(uint16_t timeGone) {
    if (!sceneLineCubeInited) sceneLineCubeInit();
    // The clock advances before the cues are checked, so this frame's cues see this frame's time.
    sceneLineCubeClock += timeGone;
    setTimer();
    sceneLineCubeCalc(timeGone);
    blankScreen(videoInstance.vramTarget);
    // All kModelLines records are drawn every frame, including the empty ones, with no clipping.
    mglRenderLines(videoInstance.vramTarget, _modelLineArray, kModelLines);
}
