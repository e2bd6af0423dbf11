// Nothing of the star is written outside the frame: the clipped colour line against the
// unclipped one drawn with a wide margin, and the whole star scene run frame by frame into a
// guarded frame, compared with an unclipped drawing of the same frames.
#include <math.h>
#include <string.h>

#include <set>
#include <vector>

#include "effects/line.h"
#include "effects/simple.h"
#include "guarded_buffer.h"
#include "mgl/mgl_render.h"
#include "star_fixture.h"

namespace {

constexpr int kW = 280, kH = 200;
// 96 pixels on each side, giving a 472 x 392 buffer. The unclipped drawings must fit inside it,
// which the guard checks confirm.
constexpr int kMargin = 96;
constexpr int kBigW = kW + 2 * kMargin, kBigH = kH + 2 * kMargin;

// A buffer with a wide margin around the 280 x 200 frame, for unclipped drawings.
struct Margined {
    GuardedBuffer big{size_t(kBigW) * kBigH};
    // Points at pixel (0, 0) of the frame, so `at` also accepts coordinates down to -96 in the
    // margin.
    uint8_t* origin() { return big.data() + kMargin + kMargin * kBigW; }
    uint8_t at(int x, int y) { return origin()[x + y * kBigW]; }
    void clear() { memset(big.data(), 0, big.size()); }
    // Pixels written outside the frame.
    int outside() {
        int n = 0;
        for (int y = -kMargin; y < kH + kMargin; ++y)
            for (int x = -kMargin; x < kW + kMargin; ++x)
                if ((x < 0 || x >= kW || y < 0 || y >= kH) && at(x, y) != 0) ++n;
        return n;
    }
};

// The drawings below switch `videoInstance`'s `resx`/`resy` between the margined size and the
// frame size before each drawing. The reference and the clipped line each use their own buffer's
// width.
void useStride(int resx, int resy) {
    videoInstance.resx = uint16_t(resx);
    videoInstance.resy = uint16_t(resy);
}

using StarClip = StarScene;

// The lines cross every edge and corner, lie wholly outside, run along a border, or shrink to a
// single point. Inside the frame the clipped drawing must equal the reference pixel for pixel, and
// it must write nothing past its guards.
TEST_F(StarClip, TheClippedLineKeepsTheUnclippedPixelsInsideAndNothingElse) {
    struct Line {
        int16_t x0, y0, x1, y1;
    } lines[] = {
        {100, -11, 140, 30},  {30, -11, 200, 5},   {140, 190, 150, 200}, {10, 199, 270, 201},
        {-20, 50, 40, 60},    {250, 10, 300, 190}, {-30, -30, 310, 230}, {-5, -5, -1, 100},
        {-10, 100, 300, 100}, {50, -40, 50, 240},  {-20, -20, 20, 20},   {300, -10, 260, 30},
        {0, 0, 279, 199},     {279, 0, 0, 199},    {140, 100, 140, 100}, {-50, 260, 30, 150},
        {10, 210, 200, 220},  {0, -1, 279, -1},
    };
    Margined reference;
    for (const Line& l : lines) {
        SCOPED_TRACE(::testing::Message() << l.x0 << "," << l.y0 << " - " << l.x1 << "," << l.y1);
        reference.clear();
        useStride(kBigW, kBigH);
        drawWuLineColor(reference.origin(), l.x0, l.y0, l.x1, l.y1, 3, 5, 2);
        useStride(kW, kH);
        GuardedBuffer frame(kW * kH);
        drawWuLineColorClipped(frame.data(), l.x0, l.y0, l.x1, l.y1, 3, 5, 2);
        EXPECT_TRUE(frame.guardsIntact());
        EXPECT_TRUE(reference.big.guardsIntact());
        int differing = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) differing += frame.at(x, y, kW) != reference.at(x, y);
        EXPECT_EQ(differing, 0);
    }
}

// Everything a star frame reads and writes, but the scrollers' own records.
struct StarState {
    uint32_t clock;
    bool show, rotX, rotView, jump;
    float rz, rx, vx, vy, jx, jy, jz, jv;
    uint16_t counter, wz, jumpTime, jumpNum;
    gl_line_t lines[36];
    vec3_t eye;
    mat4x4_t view, modelview, global;
    t_scrollerInstance s1, s2;

    void save() {
        clock = zorbelSceneClock, show = showZorbel, rotX = _isRotatingX, rotView = _isRotatingView, jump = _isJump;
        rz = _zorbelStarRotationZ, rx = _zorbelStarRotationX, vx = _ViewRotationX, vy = _ViewRotationY;
        jx = _jumpX, jy = _jumpY, jz = _jumpZ, jv = _jumpView;
        counter = _CounterScene, wz = _CounterWZRot, jumpTime = _CounterJumpTime, jumpNum = _CounterJumpNum;
        memcpy(lines, _modelLineArray, sizeof lines);
        eye = _lCeyePosition, view = _lCviewMatrix, modelview = _modelview_matrix, global = _global_transform_matrix;
        s1 = scrollerInstance1, s2 = scrollerInstance2;
    }
    void restore() const {
        zorbelSceneClock = clock, showZorbel = show, _isRotatingX = rotX, _isRotatingView = rotView, _isJump = jump;
        _zorbelStarRotationZ = rz, _zorbelStarRotationX = rx, _ViewRotationX = vx, _ViewRotationY = vy;
        _jumpX = jx, _jumpY = jy, _jumpZ = jz, _jumpView = jv;
        _CounterScene = counter, _CounterWZRot = wz, _CounterJumpTime = jumpTime, _CounterJumpNum = jumpNum;
        memcpy(_modelLineArray, lines, sizeof lines);
        _lCeyePosition = eye, _lCviewMatrix = view, _modelview_matrix = modelview, _global_transform_matrix = global;
        scrollerInstance1 = s1, scrollerInstance2 = s2;
    }
};

// One star frame drawn as stated, with the unclipped renderer into the margined buffer: the
// choreography step, five copies at one to five fifths of a turn (the fifth in double
// precision), each with the view current when it starts, then the scrollers over the frame.
void referenceFrame(uint16_t timeGone, Margined& big, std::vector<uint8_t>& frame) {
    big.clear();
    // The reference always renders five copies at once; the fixture's `setCounter` takes the
    // choreography step first, so the angles use this frame's spin.
    setCounter(timeGone);
    const float base = _zorbelStarRotationZ;
    // 1.256637 is 2π/5. The fifth copy, a full turn, is summed in double and rounded back to
    // float.
    const float angles[5] = {base + 1.256637f, base + 2.51327f, base + 3.769911f, base + 5.026548f,
                             (float)((double)base + 6.283185)};
    useStride(kBigW, kBigH);
    for (float angle : angles) {
        mat4x4_t mv = mat4x4mul(_lCviewMatrix, mat4x4rotatez(_jumpZ + angle));
        if (_isRotatingX) {
            mv = mat4x4mul(mv, mat4x4rotatex(_jumpX + _zorbelStarRotationX));
            mv = mat4x4mul(mv, mat4x4rotatey(_jumpY + _zorbelStarRotationX));
        }
        // The view is renewed after each copy's model-view is built. The first copy therefore uses
        // the previous frame's view, and each later copy uses the one set just before it.
        if (_isRotatingView) {
            _lCeyePosition = vec3(arm_sin_f32(_ViewRotationX + _jumpView), arm_cos_f32(_ViewRotationY + _jumpView), 1.3f);
            _lCviewMatrix = mat4x4lookat(_lCeyePosition, _lCcenterPosition, _lCupVector);
        }
        mglSetModelview(&mv);
        mglRenderLines(big.origin(), _modelLineArray, 36);
    }
    useStride(kW, kH);
    // Only the frame's interior is copied out; the scrollers then draw straight over it while the
    // clock is in 10000..24999 or at 40000 and above.
    frame.resize(kW * kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) frame[x + y * kW] = big.at(x, y);
    if (zorbelSceneClock >= 10000 && zorbelSceneClock <= 24999) scrollerRender(&scrollerInstance1, frame.data(), 0, 130);
    if (zorbelSceneClock >= 40000) scrollerRender(&scrollerInstance2, frame.data(), 0, 130);
}

TEST_F(StarClip, TheWholeSceneStaysInsideAndDrawsWhatTheUnclippedLinesDrawThere) {
    sceneZorbelStarDraw(17);  // the set-up selects the mode; then the frames go to a guarded frame
    // Pre-filled with 0x77 so that any pixel the scene fails to clear will differ from the
    // reference's zeros.
    GuardedBuffer frame(kW * kH, 0x77);
    videoInstance.vramTarget = frame.data();
    Margined big;
    std::vector<uint8_t> expected;
    std::set<int> leaving;
    int topReach = 0, lowestRow = 0;
    StarState before;
    while (_CounterScene < 3800) {
        // Every third frame gets 16 ms and the others 17.
        const uint16_t timeGone = _CounterScene % 3 == 0 ? 16 : 17;
        videoInstance.current_frame = _CounterScene;  // moves the scroller's wave
        before.save();
        referenceFrame(timeGone, big, expected);
        ASSERT_TRUE(big.big.guardsIntact()) << "the margin holds the unclipped frame";
        // The reference has already taken this frame's step, so the real draw that follows must
        // land on the same counter.
        const int frameNumber = _CounterScene;
        if (big.outside() > 0) {
            leaving.insert(frameNumber);
            for (int y = -kMargin; y < 0; ++y)
                for (int x = 0; x < kW; ++x)
                    if (big.at(x, y)) topReach = std::max(topReach, -y);
        }
        // The frames 3130 and 3131 fall in the flash at scale 1.25, where the lowest lit row is
        // sought, margin included.
        if (frameNumber == 3130 || frameNumber == 3131)
            for (int y = 0; y < kH + kMargin; ++y)
                for (int x = 0; x < kW; ++x)
                    if (big.at(x, y)) lowestRow = std::max(lowestRow, y);
        before.restore();
        sceneZorbelStarDraw(timeGone);
        ASSERT_EQ(_CounterScene, frameNumber);
        ASSERT_TRUE(frame.guardsIntact()) << "frame " << frameNumber;
        ASSERT_EQ(memcmp(frame.data(), expected.data(), expected.size()), 0) << "frame " << frameNumber;
    }
    EXPECT_GT(zorbelSceneClock, 40000u) << "both scroller windows passed";
    // Frames 3130..3134 are the five frames of the 3130 flash. The unclipped star must leave the
    // frame in each, reaching 5..14 rows above it and down to row 198 or lower.
    for (int f = 3130; f <= 3134; ++f) EXPECT_EQ(leaving.count(f), 1u) << "frame " << f << " reaches outside";
    EXPECT_GE(topReach, 5);
    EXPECT_LE(topReach, 14);
    EXPECT_GE(lowestRow, kH - 2) << "another tip reaches the bottom edge";
    std::string frames;
    for (int f : leaving) frames += " " + std::to_string(f);
    // Lists the frames that left the frame, in ascending order, as a property in the test's report
    // and on standard output.
    RecordProperty("frames_leaving_the_frame", frames);
    std::printf("unclipped star leaves the frame in frames%s (up to %d rows above; lowest row %d)\n", frames.c_str(),
                topReach, lowestRow);
}

}  // namespace
