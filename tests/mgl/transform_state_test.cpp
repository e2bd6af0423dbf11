/*
 * Tests the global matrix state of the mgl matrix module: the model-view, projection, viewport and
 * global-transform matrices and the viewport window. Each test resets the state with
 * mglMatrixInit, calls the setters and compares all 16 stored floats with expected values. The
 * checks show that the global transform follows projection times model-view, whichever of the two
 * is set last. The viewport matrix stays apart from it and is applied after the divide, as
 * project() does. The tests share this state, so every test except the first begins with
 * mglMatrixInit, and the first needs the state as start-up leaves it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "mgl/mgl_matrix.h"

namespace {

// Copies the 16 floats out so EXPECT_EQ can compare whole matrices and print the entries that
// differ.
std::vector<float> stored(const mat4x4_t& m) { return std::vector<float>(m.m, m.m + 16); }

const std::vector<float> kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// What the renderer does with an end point: global transform, divide, viewport.
vec4_t project(vec4_t p) {
    vec4_t c = mat4x4transform(_global_transform_matrix, p);
    // Multiplies by the reciprocal rather than dividing, so the new w is w·(1/w), which need not
    // be exactly 1.
    float wRec = 1.0f / c.w;
    c = vec4(c.x * wRec, c.y * wRec, c.z * wRec, c.w * wRec);
    return mat4x4transform(_viewport_matrix, c);
}

// Two matrices that do not commute.
const mat4x4_t kModelview = mat4x4(0, -1, 0, 2, 1, 0, 0, -1, 0, 0, 1, 3, 0, 0, 0, 1);
const mat4x4_t kProjection = mat4x4(2, 0, 0.5f, 0, 0, 3, 0, 0, 0, 0, -1, -2, 0, 0, -1, 0);

// Relies on a fresh process per test (as CTest runs them): the state as start-up leaves it.
TEST(TransformState, ZeroBeforeInitAndIdentityAfter) {
    // These zeros are what the globals hold before any setter runs; an earlier test in the same
    // process would leave other values.
    const std::vector<float> zero(16, 0.0f);
    EXPECT_EQ(zero, stored(_modelview_matrix));
    EXPECT_EQ(zero, stored(_projection_matrix));
    EXPECT_EQ(zero, stored(_viewport_matrix));
    EXPECT_EQ(zero, stored(_global_transform_matrix));

    // Setting a viewport before init shows that mglMatrixInit also zeroes the viewport window and
    // resets the viewport matrix, not only what is still unset.
    mglSetViewport(1, 2, 3, 4);
    mglMatrixInit();
    EXPECT_EQ(kIdentity, stored(_modelview_matrix));
    EXPECT_EQ(kIdentity, stored(_projection_matrix));
    EXPECT_EQ(kIdentity, stored(_viewport_matrix));
    EXPECT_EQ(kIdentity, stored(_global_transform_matrix));
    EXPECT_EQ(0, _viewport_window.x_min);
    EXPECT_EQ(0, _viewport_window.y_min);
    EXPECT_EQ(0, _viewport_window.x_max);
    EXPECT_EQ(0, _viewport_window.y_max);
}

TEST(TransformState, ShowViewport) {
    mglMatrixInit();
    mglSetModelview(&kModelview);
    const std::vector<float> global = stored(_global_transform_matrix);
    // For 0, 0, 280, 200 the scale is half the size (140, 100), the offset is x + width/2 and y +
    // height/2 (140, 100), and z maps -1..1 onto 0..1 through 0.5 and 0.5.
    mglSetViewport(0, 0, 280, 200);
    EXPECT_EQ(std::vector<float>({140, 0, 0, 0, 0, 100, 0, 0, 0, 0, 0.5f, 0, 140, 100, 0.5f, 1}),
              stored(_viewport_matrix));
    EXPECT_EQ(0, _viewport_window.x_min);
    EXPECT_EQ(0, _viewport_window.y_min);
    EXPECT_EQ(280, _viewport_window.x_max);
    EXPECT_EQ(200, _viewport_window.y_max);
    // Setting the viewport leaves the global transform alone.
    EXPECT_EQ(global, stored(_global_transform_matrix));

    const struct {
        vec4_t divided;
        float x, y;
    } cases[] = {{{-1, -1, 0, 1}, 0, 0}, {{1, 1, 0, 1}, 280, 200}, {{0, 0, 0, 1}, 140, 100}};
    for (const auto& c : cases) {
        vec4_t s = mat4x4transform(_viewport_matrix, c.divided);
        EXPECT_EQ(c.x, s.x);
        EXPECT_EQ(c.y, s.y);
    }
}

TEST(TransformState, ViewportWithOffset) {
    mglMatrixInit();
    // Width 100 and height 50 give scales 50 and 25, offsets 10 + 50 = 60 and 20 + 25 = 45, and a
    // window from 10..110 by 20..70.
    mglSetViewport(10, 20, 100, 50);
    EXPECT_EQ(std::vector<float>({50, 0, 0, 0, 0, 25, 0, 0, 0, 0, 0.5f, 0, 60, 45, 0.5f, 1}),
              stored(_viewport_matrix));
    EXPECT_EQ(10, _viewport_window.x_min);
    EXPECT_EQ(20, _viewport_window.y_min);
    EXPECT_EQ(110, _viewport_window.x_max);
    EXPECT_EQ(70, _viewport_window.y_max);
    // Row y_n = -1 is the first row of the viewport: no flip.
    vec4_t s = mat4x4transform(_viewport_matrix, vec4(-1, -1, -1, 1));
    EXPECT_EQ(10.0f, s.x);
    EXPECT_EQ(20.0f, s.y);
    // z = 0.5·(-1) + 0.5.
    EXPECT_EQ(0.0f, s.z);
}

TEST(TransformState, SecondViewportLeavesTheLastRowOfTheFirst) {
    mglMatrixInit();
    mglSetViewport(0, 0, 280, 200);
    // A single call on the identity leaves entries 3, 7 and 11 at 0, as ShowViewport checks; the
    // repeated identical call leaves them at 140, 100 and 0.5.
    mglSetViewport(0, 0, 280, 200);
    EXPECT_EQ(std::vector<float>({140, 0, 0, 140, 0, 100, 0, 100, 0, 0, 0.5f, 0.5f, 140, 100, 0.5f, 1}),
              stored(_viewport_matrix));

    mglSetViewport(10, 20, 100, 50);
    // The X, Y and Z rows are the new viewport's, the W row holds the previous translation.
    EXPECT_EQ(std::vector<float>({50, 0, 0, 140, 0, 25, 0, 100, 0, 0, 0.5f, 0.5f, 60, 45, 0.5f, 1}),
              stored(_viewport_matrix));
}

TEST(TransformState, ShowPerspectiveProjections) {
    // The line-cube scene's zNear 2.5 and the star scene's 1.5.
    const struct {
        // Fovy 45 gives f = 1/tan(22.5°) ≈ 2.414214 and f/1.4 ≈ 1.724438; with far 20, a33 = (20 +
        // 2.5)/(2.5 - 20) ≈ -1.285714 and a43 = 2·20·2.5/(2.5 - 20) ≈ -5.714286.
        float zNear, a33, a43;
    } cases[] = {{2.5f, -1.285714f, -5.714286f}, {1.5f, -1.162162f, -3.243243f}};
    for (const auto& c : cases) {
        mglMatrixInit();
        mglSetPerspectiveProjection(45, 1.4f, c.zNear, 20);
        const mat4x4_t& p = _projection_matrix;
        EXPECT_EQ(0.0f, p.m[2]);
        EXPECT_EQ(0.0f, p.m[6]);
        EXPECT_EQ(-1.0f, p.m[14]);
        EXPECT_EQ(0.0f, p.m[15]);
        for (int i : {1, 3, 4, 7, 8, 9, 12, 13}) EXPECT_EQ(0.0f, p.m[i]) << "entry " << i;
        EXPECT_NEAR(1.724438f, p.m[0], 2e-6f);
        EXPECT_NEAR(2.414214f, p.m[5], 2e-6f);
        EXPECT_NEAR(c.a33, p.m[10], 2e-6f);
        // a43 is the larger value, so it gets the wider tolerance.
        EXPECT_NEAR(c.a43, p.m[11], 4e-6f);
        // The model-view is the identity, so the global transform is the projection.
        EXPECT_EQ(stored(_projection_matrix), stored(_global_transform_matrix));
    }
}

TEST(TransformState, ShowMappingOfViewSpacePoints) {
    const struct {
        float zNear, k;
    } setups[] = {{2.5f, 42.249f}, {1.5f, 74.438f}};
    const vec4_t points[] = {{0.5f, -0.3f, 4, 1}, {-1.2f, 0.8f, 2.5f, 1}, {0, 0, 3, 1}};
    for (const auto& setup : setups) {
        mglMatrixInit();
        mglSetViewport(0, 0, 280, 200);
        mglSetPerspectiveProjection(45, 1.4f, setup.zNear, 20);
        for (const vec4_t& v : points) {
            vec4_t s = project(v);
            EXPECT_NEAR(140 - setup.k * v.x / v.z, s.x, 2e-3f);
            EXPECT_NEAR(100 - setup.k * v.y / v.z, s.y, 2e-3f);
        }
        // Positive view-space z gives a negative w before the divide.
        EXPECT_LT(mat4x4transform(_global_transform_matrix, points[0]).w, 0.0f);
    }
}

TEST(TransformState, GlobalTransformIsProjectionTimesModelview) {
    const mat4x4_t pmv = mat4x4mul(kProjection, kModelview);
    // The two products differ, so this test can tell which order the library uses.
    ASSERT_NE(stored(pmv), stored(mat4x4mul(kModelview, kProjection)));

    mglMatrixInit();
    mglSetModelview(&kModelview);
    mglSetProjection(&kProjection);
    EXPECT_EQ(stored(pmv), stored(_global_transform_matrix));

    mglMatrixInit();
    mglSetProjection(&kProjection);
    mglSetModelview(&kModelview);
    EXPECT_EQ(stored(pmv), stored(_global_transform_matrix));

    // A projection set-up keeps the model-view.
    mglSetPerspectiveProjection(45, 1.4f, 2.5f, 20);
    EXPECT_EQ(stored(mat4x4mul(_projection_matrix, kModelview)), stored(_global_transform_matrix));
    mglSetOrthoProjection(-1, 1, -1, 1, 1, 10);
    EXPECT_EQ(stored(mat4x4mul(_projection_matrix, kModelview)), stored(_global_transform_matrix));
    // A frustum from -1 to 2 is off-axis, so a non-zero entry 2 also takes part in the product.
    mglSetFrustumProjection(-1, 2, -1, 1, 1, 10);
    EXPECT_EQ(stored(mat4x4mul(_projection_matrix, kModelview)), stored(_global_transform_matrix));
}

TEST(TransformState, GettersReturnWhatWasSet) {
    mglMatrixInit();
    mglSetProjection(&kProjection);
    mglSetModelview(&kModelview);
    mglSetViewport(0, 0, 280, 200);
    mat4x4_t m;
    mglGetProjection(&m);
    EXPECT_EQ(stored(kProjection), stored(m));
    mglGetModelview(&m);
    EXPECT_EQ(stored(kModelview), stored(m));
    mglGetViewport(&m);
    EXPECT_EQ(stored(_viewport_matrix), stored(m));
    // 140 is half the viewport width.
    EXPECT_EQ(140.0f, m.m[0]);
}

TEST(TransformState, FrustumEntryPositions) {
    mglMatrixInit();
    mglSetFrustumProjection(-1, 3, -2, 2, 1, 5);
    // 0.5 is 2·1/(3 - (-1)) and (3 + (-1))/4; y gives 2/4 and (2 - 2)/4 = 0; z gives -(5 + 1)/4 =
    // -1.5 and -2·5·1/4 = -2.5.
    EXPECT_EQ(std::vector<float>({0.5f, 0, 0.5f, 0, 0, 0.5f, 0, 0, 0, 0, -1.5f, -2.5f, 0, 0, -1, 0}),
              stored(_projection_matrix));

    // Symmetric: no off-axis terms, a point on the axis stays on it.
    mglSetFrustumProjection(-2, 2, -1.5f, 1.5f, 1, 10);
    EXPECT_EQ(0.0f, _projection_matrix.m[2]);
    EXPECT_EQ(0.0f, _projection_matrix.m[6]);
    vec4_t c = mat4x4transform(_projection_matrix, vec4(0, 0, 4, 1));
    EXPECT_EQ(0.0f, c.x);
    EXPECT_EQ(0.0f, c.y);
}

TEST(TransformState, OrthoEntryPositions) {
    mglMatrixInit();
    mglSetOrthoProjection(-2, 6, -1, 3, 1, 5);
    // 0.25 is 2/8 and 0.5 is 2/4 for y; entries 3, 7 and 11 hold (6 - 2)/8, (3 - 1)/4 and (5 +
    // 1)/4 as 0.5, 0.5 and 1.5, and z scales by -2/4.
    EXPECT_EQ(std::vector<float>({0.25f, 0, 0, 0.5f, 0, 0.5f, 0, 0.5f, 0, 0, -0.5f, 1.5f, 0, 0, 0, 1}),
              stored(_projection_matrix));
}

TEST(TransformState, DegenerateFrustumSpreadsNonFiniteValues) {
    mglMatrixInit();
    mglSetFrustumProjection(1, 1, -1, 1, 1, 10);
    // Left equals right, so 2·near/0 and (1 + 1)/0 are both infinite.
    EXPECT_TRUE(std::isinf(_projection_matrix.m[0]));
    EXPECT_TRUE(std::isinf(_projection_matrix.m[2]));
    EXPECT_FALSE(std::isfinite(_global_transform_matrix.m[0]));
    // With fovy 0, entry 2 becomes NaN, and so does the same entry of the global transform.
    mglSetPerspectiveProjection(0, 1.4f, 2.5f, 20);
    EXPECT_TRUE(std::isnan(_projection_matrix.m[2]));
    EXPECT_TRUE(std::isnan(_global_transform_matrix.m[2]));
}

}  // namespace
