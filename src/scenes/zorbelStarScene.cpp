// The star scene and its frame-counted choreography.
#include "scenes/zorbelStarScene.h"

#include "arm_math.h"
#include "effects/simple.h"
#include "main.h"
#include "mgl/mgl_matrix.h"
#include "mgl/mgl_render.h"
#include "scenes/lineCubeScene.h"
#include "video/video.h"

// Set to 1 by sceneZorbelStarInit and cleared by sceneZorbelStarUninit; while it is 0, the next
// draw runs the whole set-up again.
uint8_t sceneZorbelStarInited;
uint32_t zorbelSceneClock;
t_scrollerInstance scrollerInstance1;
t_scrollerInstance scrollerInstance2;
bool showZorbel;
float _zorbelStarRotationZ;
float _zorbelStarRotationX;
float _ViewRotationX, _ViewRotationY;
bool _isRotatingX, _isRotatingView, _isJump;
float _jumpX, _jumpY, _jumpZ, _jumpView;
uint16_t _CounterScene;
uint16_t _CounterWZRot, _CounterJumpTime, _CounterJumpNum;

namespace {

const char kGreetings[] =
    "GREETINGS FLY OUT TO PIXELKRAKE, BYTEWURM, MOONSALAT, QUARKZILLA, GLITCHOTTER, TAPEFUCHS AND "
    "NOPSCHNECKE... KEEP THOSE LINES GLOWING!!!!";
const char kClosing[] =
    "...OKAY, BACK TO THE SCROLLER. WE WISH ALL SCENERS A GREAT PARTY, YOU ROCK! AND DONT FORGET TO "
    "VOTE FOR THE ZORBELKRONE!!!1!";

// These are indices into kPoints in the same order, and kZorbelPoints is their count, 30.
enum e_zorbelPoint : uint8_t {
    pointA, pointB, pointC, pointD, pointE, pointF, pointG, pointH, pointI, pointJ, pointK,
    pointM, pointN,
    point1, point2, point3, point4, point5, point6, point7, point8, point9,
    pointE1, pointE2, pointE3, pointE4, pointE5, pointE6, pointE7, pointE8,
    kZorbelPoints
};

// The motif at scale 1, in the plane z = 0.
constexpr vec2_t kPoints[kZorbelPoints] = {
    {0.0f, 0.9f},    {0.05f, 0.9f},  {0.15f, 0.85f},  {0.25f, 0.75f}, {0.25f, 0.63f},
    {0.18f, 0.6f},   {-0.18f, 0.6f}, {-0.25f, 0.63f}, {-0.25f, 0.75f}, {-0.15f, 0.85f},
    {-0.05f, 0.9f},  {-0.1f, 0.13f}, {0.1f, 0.13f},
    {-0.08f, 0.82f}, {0.0f, 0.8f},   {0.08f, 0.82f},  {-0.1f, 0.7f},  {0.0f, 0.7f},
    {0.1f, 0.7f},    {-0.1f, 0.6f},  {0.0f, 0.6f},    {0.1f, 0.6f},
    {0.1f, 0.4f},    {0.2f, 0.4f},   {0.3f, 0.346f},  {0.35f, 0.24f},
    {-0.1f, 0.4f},   {-0.2f, 0.4f},  {-0.3f, 0.346f}, {-0.35f, 0.24f},
};

// Detail lines turn black while showZorbel is set; body lines keep the colour.
struct t_zorbelLine {
    e_zorbelPoint from, to;
    bool detail;
};

constexpr t_zorbelLine kModel[kZorbelLines] = {
    {point2, pointA, false},
    // The outline around the outer end.
    {pointA, pointB, false}, {pointB, pointC, false}, {pointC, pointD, false},
    {pointD, pointE, false}, {pointE, pointF, false}, {pointF, pointG, false},
    {pointG, pointH, false}, {pointH, pointI, false}, {pointI, pointJ, false},
    {pointJ, pointK, false}, {pointK, pointA, false},
    // The two long strokes toward the centre, the right side stroke.
    {point7, pointM, false}, {point9, pointN, false},
    {pointE1, pointE2, false}, {pointE2, pointE3, false}, {pointE3, pointE4, false},
    {pointK, point1, true}, {point1, point4, true}, {point4, point7, true},
    {point2, point5, true}, {point5, point8, true},
    {pointB, point3, true}, {point3, point6, true}, {point6, point9, true},
    {pointJ, point1, true}, {point1, point2, true}, {point2, point3, true}, {point3, pointC, true},
    {pointI, point4, true}, {point4, point5, true}, {point5, point6, true}, {point6, pointD, true},
    // The left side stroke.
    {pointE5, pointE6, false}, {pointE6, pointE7, false}, {pointE7, pointE8, false},
};

enum e_starCue : uint8_t { STAR_ORBIT, STAR_TUMBLE, STAR_JUMPS, STAR_FLASH, STAR_RESTART };

// Frame ranges of the choreography, bounds inclusive, disjoint.
struct t_starCue {
    uint16_t first, last;
    e_starCue kind;
    bool blackDetails;  // STAR_FLASH: the new showZorbel
    gl_color color;     // STAR_FLASH: the model at scale 1.25
};

// setCounter applies the first cue whose range holds the current frame, on every frame of that
// range; a five-frame range repeats the same action five times, and STAR_RESTART sends the frame
// count back so the list plays again.
constexpr t_starCue kStarCues[] = {
    {810, 999, STAR_ORBIT, false, {0, 0, 0}},
    {1800, 1804, STAR_TUMBLE, false, {0, 0, 0}},
    {2100, 2104, STAR_JUMPS, false, {0, 0, 0}},
    {3000, 3004, STAR_TUMBLE, false, {0, 0, 0}},
    {3030, 3034, STAR_FLASH, false, {7, 5, 0}},
    {3080, 3084, STAR_FLASH, true, {3, 0, 5}},
    {3110, 3114, STAR_FLASH, false, {7, 4, 3}},
    {3130, 3134, STAR_FLASH, true, {2, 7, 0}},
    {3150, 3154, STAR_FLASH, false, {0, 0, 7}},
    {3180, 3184, STAR_FLASH, true, {0, 2, 7}},
    {50001, 65535, STAR_RESTART, false, {0, 0, 0}},
};

// A channel above 7 scales all three by 7 / the largest (truncating): the tint stays and the
// brightest channel becomes 7.
inline gl_color reduceColor(gl_color c) {
    uint8_t top = c.r > c.g ? c.r : c.g;
    if (c.b > top) top = c.b;
    if (top <= 7) return c;
    // Example: (14, 7, 0) has top 14 and becomes (14*7/14, 7*7/14, 0) = (7, 3, 0).
    return mglColor((uint8_t)(c.r * 7 / top), (uint8_t)(c.g * 7 / top), (uint8_t)(c.b * 7 / top));
}

// Point p of the motif at scale s (computed per end point: no point array on the small stack).
inline vec4_t scaledPoint(e_zorbelPoint p, float s) {
    return vec4(kPoints[p].x * s, kPoints[p].y * s, 0.0f * s, 1.0f);
}

// The sum is formed in double and rounded once to float, which can differ in the last bit from
// adding (float)b in float.
inline float doubleSum(float a, double b) { return (float)((double)a + b); }

// STAR_ORBIT, STAR_TUMBLE and STAR_JUMPS only raise flags; setCounter does the motion and clears
// _isRotatingX and _isJump itself, while _isRotatingView stays set until STAR_RESTART or a new
// set-up.
void applyStarCue(const t_starCue& cue) {
    switch (cue.kind) {
        case STAR_ORBIT:
            _isRotatingView = true;
            break;
        case STAR_TUMBLE:
            _isRotatingX = true;
            break;
        case STAR_JUMPS:
            _isJump = true;
            break;
        case STAR_FLASH:
            // showZorbel is set first because initZorbel reads it to pick the detail colour.
            showZorbel = cue.blackDetails;
            initZorbel(1.25f, cue.color);
            break;
        case STAR_RESTART:
            // The next setCounter raises the count to 1, so the cues replay; the orbit and tumble
            // stop at the angles they have reached.
            _CounterScene = 0;
            _isRotatingX = false;
            _isRotatingView = false;
            break;
    }
}

}  // namespace

void initZorbel(float s, gl_color color) {
    // Picked once per call: black for all 16 detail lines while showZorbel is set, otherwise the
    // same colour as the body.
    const gl_color detailColor = showZorbel ? mglColor(0, 0, 0) : color;
    for (uint32_t i = 0; i < kZorbelLines; i++) {
        const t_zorbelLine& l = kModel[i];
        // Both ends are scaled afresh from kPoints, so calls with different s never compound;
        // scale 1.25 puts point A at (0, 1.125).
        _modelLineArray[i] = gl_line_t{scaledPoint(l.from, s), scaledPoint(l.to, s), l.detail ? detailColor : color};
    }
}

void initZorbelCol(float s, gl_color color) {
    // The cast keeps the low byte: at frame 2101, when the first jump's t reaches 2, c is 2101 -
    // 2048 = 53.
    const uint8_t c = (uint8_t)_CounterScene;
    // Each channel wraps modulo 256 (250 + 6 gives 0); red (6, 0, 0) plus 53 is (59, 53, 53),
    // which reduceColor turns into (7, 6, 6).
    const gl_color tinted = mglColor((uint8_t)(color.r + c), (uint8_t)(color.g + c), (uint8_t)(color.b + c));
    initZorbel(s, reduceColor(tinted));
}

void sceneZorbelStarInit(void) {
    videoMode(V280x200x8VD);
    scrollerInit(&scrollerInstance1, &fontInstanceBlazingStar, kGreetings);
    scrollerInit(&scrollerInstance2, &fontInstanceBlazingStar, kClosing);
    mglMatrixInit();
    mglSetViewport(0, 0, 280, 200);
    // The aspect 1.4 is the viewport's 280 / 200.
    mglSetPerspectiveProjection(45.0f, 1.4f, 1.5f, 20.0f);
    // These camera globals are shared with the line-cube scene, so they hold this scene's camera
    // only after this set-up has run.
    _lCeyePosition = vec3(0.0f, 0.0f, 1.3f);
    _lCcenterPosition = vec3(0.0f, 0.0f, 0.0f);
    _lCupVector = vec3(0.0f, -1.0f, 0.0f);
    _lCviewMatrix = mat4x4lookat(_lCeyePosition, _lCcenterPosition, _lCupVector);
    initZorbel(1.0f, mglColor(0, 0, 5));
    sceneZorbelStarInited = 1;
    _isRotatingX = false;
    _isRotatingView = false;
    _isJump = false;
    _CounterWZRot = 0;
    _CounterScene = 0;
    _CounterJumpTime = 0;
    _CounterJumpNum = 0;
    // _zorbelStarRotationZ, _ViewRotationY, the jump offsets and zorbelSceneClock are not reset
    // here and carry over into a new set-up.
    _ViewRotationX = 0.0f;
    _zorbelStarRotationX = 0.0f;
    showZorbel = false;
}

void sceneZorbelStarUninit(void) { sceneZorbelStarInited = 0; }

// Builds view * Rz, then * Rx * Ry when tumbling; the tumble turns by the same angle about x and
// y, and the jump offsets add only while a jump holds them non-zero.
void sceneZorbelStarCalc(float rotationZ, float rotationX) {
    const mat4x4_t modelMatrixZ = mat4x4rotatez(_jumpZ + rotationZ);
    mat4x4_t mvMatrix = mat4x4mul(_lCviewMatrix, modelMatrixZ);
    if (_isRotatingX) {
        const mat4x4_t modelMatrixX = mat4x4rotatex(_jumpX + rotationX);
        const mat4x4_t modelMatrixY = mat4x4rotatey(_jumpY + rotationX);
        mvMatrix = mat4x4mul(mvMatrix, modelMatrixX);
        mvMatrix = mat4x4mul(mvMatrix, modelMatrixY);
    }
    // The new camera takes effect from the next copy on: this one keeps the view it started with.
    if (_isRotatingView) {
        // The eye circles at a fixed depth: x follows _ViewRotationX and y follows _ViewRotationY,
        // which setCounter advances by 0.063 and 0.031 per frame, so x swings about twice as fast
        // as y.
        _lCeyePosition =
            vec3(arm_sin_f32(_ViewRotationX + _jumpView), arm_cos_f32(_ViewRotationY + _jumpView), 1.3f);
        // The angles change only in setCounter, so within a frame only the first copy lags, drawn
        // with the view computed in the frame before.
        _lCviewMatrix = mat4x4lookat(_lCeyePosition, _lCcenterPosition, _lCupVector);
    }
    mglSetModelview(&mvMatrix);
    // A tumbling, jumping copy at scale 1.25 reaches past the top and bottom rows.
    mglRenderLinesClipped(videoInstance.vramTarget, _modelLineArray, kZorbelLines);
}

void setCounter(uint16_t timeGone) {
    // Time and frames are counted apart: the clock grows by the draw's milliseconds, while
    // _CounterScene grows by one per call whatever the frame rate.
    zorbelSceneClock += timeGone;
    _CounterScene++;
    const uint16_t frame = _CounterScene;
    for (const t_starCue& cue : kStarCues) {
        if (frame >= cue.first && frame <= cue.last) {
            applyStarCue(cue);
            break;
        }
    }

    _CounterWZRot++;
    // 2000 frames of 0.063 rad add about 126 rad; the spin then restarts from 0, and because the
    // += below runs in the same frame, it goes on from 0.063.
    if (_CounterWZRot == 2000) {
        _zorbelStarRotationZ = 0.0f;
        _CounterWZRot = 0;
    }

    if (_isRotatingView) {
        _ViewRotationY = doubleSum(_ViewRotationY, 0.031);
        _ViewRotationX = doubleSum(_ViewRotationX, 0.063);
    }

    if (_isRotatingX) {
        // One full tumble and a little more: 0.031 * 204 = 6.324 is the first sum past 6.3, and
        // since the add below still runs, the next tumble starts from 0.031.
        if ((double)_zorbelStarRotationX > 6.3) {
            _isRotatingX = false;
            _zorbelStarRotationX = 0.0f;
        }
        _zorbelStarRotationX = doubleSum(_zorbelStarRotationX, 0.031);
    }

    if (_isJump) {
        // One jump cycle is 201 frames: t counts from 1 to 201 and restarts; the offsets and the
        // red motif hold from t = 2 to 30, and green at scale 1 follows from t = 31.
        const uint16_t t = ++_CounterJumpTime;
        if (t == 2) {
            _jumpX = 0.01f;
            _jumpY = 0.01f;
            _jumpZ = 0.8f;
            _jumpView = 1.5f;
            initZorbelCol(1.1f, mglColor(6, 0, 0));
        }
        if (t == 31) {
            _jumpX = 0.0f;
            _jumpY = 0.0f;
            _jumpZ = 0.0f;
            _jumpView = 0.0f;
            showZorbel = false;
            initZorbelCol(1.0f, mglColor(0, 7, 0));
        }
        if (t > 200) {
            _CounterJumpTime = 0;
            _CounterJumpNum++;
        }
        // The count reaches 8 on the frame the eighth cycle closes, so eight jumps are played
        // before the motif turns blue at scale 1.25.
        if (_CounterJumpNum > 7) {
            showZorbel = false;
            initZorbel(1.25f, mglColor(0, 0, 7));
            _CounterJumpNum = 0;
            _CounterJumpTime = 0;
            _isJump = false;
        }
    }

    // This is advanced last, so the five copies drawn this frame already turn by the new angle.
    _zorbelStarRotationZ += 0.063f;
}

void sceneZorbelStarDraw(uint16_t timeGone) {
    if (!sceneZorbelStarInited) sceneZorbelStarInit();
    uint8_t* target = videoInstance.vramTarget;
    // Cleared once per frame; all five copies and the scrollers then draw into the same target.
    blankScreen(target);
    setCounter(timeGone);
    // Five copies 2π/5 (1.256637 rad) apart; the last adds a full 2π, so it stands where an offset
    // of 0 would, its sum formed in double.
    sceneZorbelStarCalc(_zorbelStarRotationZ + 1.256637f, _zorbelStarRotationX);
    sceneZorbelStarCalc(_zorbelStarRotationZ + 2.51327f, _zorbelStarRotationX);
    sceneZorbelStarCalc(_zorbelStarRotationZ + 3.769911f, _zorbelStarRotationX);
    sceneZorbelStarCalc(_zorbelStarRotationZ + 5.026548f, _zorbelStarRotationX);
    sceneZorbelStarCalc(doubleSum(_zorbelStarRotationZ, 6.283185), _zorbelStarRotationX);
    // The greetings run from 10 s to just under 25 s of scene time and the closing words from 40 s
    // on; between them no scroller is drawn, and both are drawn over the star.
    if (zorbelSceneClock >= 10000 && zorbelSceneClock <= 24999) scrollerRender(&scrollerInstance1, target, 0, 130);
    if (zorbelSceneClock >= 40000) scrollerRender(&scrollerInstance2, target, 0, 130);
}
