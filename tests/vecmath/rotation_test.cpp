/*
 * Checks the rotation and look-at builders. It covers the direction of the axis rotations, their
 * 4x4 embeddings, and the axis-angle form with its degenerate inputs. It also checks where the
 * look-at view sends the eye, the centre and the origin, including an eye on the centre and an up
 * vector along the view. Results built from sines and cosines are compared with tolerances, and
 * structural ones exactly.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "matrix_expect.h"
#include "vecmath/matrix.h"

namespace {

// This is π/2 rounded to float, so its cosine is not exactly zero and the quarter-turn checks need
// a tolerance.
constexpr float kQuarterTurn = 1.57079632679f;

const mat4x4_t kId4 = mat4x4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);

TEST(Rotation, QuarterTurnsAreCounterClockwise) {
    const struct {
        mat3x3_t (*rotate)(float);
        vec3_t from, to;
    } cases[] = {
        {mat3x3rotatez, {1, 0, 0}, {0, 1, 0}},
        {mat3x3rotatez, {0, 1, 0}, {-1, 0, 0}},
        {mat3x3rotatex, {0, 1, 0}, {0, 0, 1}},
        {mat3x3rotatex, {0, 0, 1}, {0, -1, 0}},
        {mat3x3rotatey, {0, 0, 1}, {1, 0, 0}},
        {mat3x3rotatey, {1, 0, 0}, {0, 0, -1}},
    };
    for (const auto& c : cases) {
        expectVec3Near(c.to, mat3x3transform(c.rotate(kQuarterTurn), c.from), 1e-6f);
    }
}

TEST(Rotation, FourByFourFormsEmbedTheThreeByThreeForms) {
    const float a = 0.7f;
    const struct {
        mat3x3_t (*r3)(float);
        mat4x4_t (*r4)(float);
    } cases[] = {
        {mat3x3rotatex, mat4x4rotatex}, {mat3x3rotatey, mat4x4rotatey}, {mat3x3rotatez, mat4x4rotatez}};
    for (const auto& c : cases) {
        mat4x4_t m = c.r4(a);
        // The 4x4 form must equal the 3x3 form with zero translation, entry for entry. Its last
        // row passes w through, so w = 3 stays 3.
        EXPECT_EQ(stored(mat4x4affine3x3(c.r3(a), vec3(0, 0, 0)).m), stored(m.m));
        expectVec4Eq(vec4(0, 0, 0, 1), mat4x4transform(m, vec4(0, 0, 0, 1)));
        EXPECT_EQ(3.0f, mat4x4transform(m, vec4(1, 2, 3, 3)).w);
    }
    // Rotation about x leaves x alone.
    vec4_t p = mat4x4transform(mat4x4rotatex(a), vec4(2, 1, 0, 1));
    // (2, 1, 0) turns to (2, cos a, sin a).
    EXPECT_EQ(2.0f, p.x);
    EXPECT_FLOAT_EQ(cosf(a), p.y);
    EXPECT_FLOAT_EQ(sinf(a), p.z);
}

TEST(Rotation, AxisRotationTurnsTheOtherWay) {
    const float a = 0.9f;
    const struct {
        vec3_t axis;
        mat3x3_t (*rotate)(float);
    } cases[] = {
        {{2, 0, 0}, mat3x3rotatex}, {{0, 0.5f, 0}, mat3x3rotatey}, {{0, 0, 2}, mat3x3rotatez}};
    for (const auto& c : cases) {
        // The axis-angle form turns opposite to the single-axis forms for the same angle. The axis
        // length, 2 or 0.5, makes no difference.
        expectNear(c.rotate(-a).m, mat3x3rotate(a, c.axis).m, 1e-6f);
    }
    // And is a proper rotation about a skew axis: the axis stays, lengths are kept.
    vec3_t axis = vec3(1, -2, 0.5f);
    mat3x3_t r = mat3x3rotate(a, axis);
    expectVec3Near(axis, mat3x3transform(r, axis), 1e-5f);
    // The length √26 of (3, 1, 4) must be kept.
    EXPECT_NEAR(vec3abs(vec3(3, 1, 4)), vec3abs(mat3x3transform(r, vec3(3, 1, 4))), 1e-5f);
}

TEST(Rotation, AxisRotationDegenerateCases) {
    const float a = 0.9f;
    const float c = cosf(a);
    // A zero axis gives cos a on the diagonal and zeros elsewhere, with no NaN.
    EXPECT_EQ(stored(mat3x3(c, 0, 0, 0, c, 0, 0, 0, c).m), stored(mat3x3rotate(a, vec3(0, 0, 0)).m));
    const vec3_t axes[] = {{1, 0, 0}, {0, 3, 0}, {1, 2, 3}, {0, 0, 0}};
    for (const vec3_t& axis : axes) {
        // Angle zero gives the exact identity for any axis, the zero axis included.
        EXPECT_EQ(stored(mat3x3(1, 0, 0, 0, 1, 0, 0, 0, 1).m), stored(mat3x3rotate(0, axis).m));
    }
}

TEST(LookAt, CameraOnTheZAxis) {
    // The second up vector is neither unit length nor perpendicular to the view direction.
    const vec3_t ups[] = {{0, 1, 0}, {0, 2, 1}};
    for (const vec3_t& up : ups) {
        // Here both up vectors give the same matrix.
        mat4x4_t v = mat4x4lookat(vec3(0, 0, 5), vec3(0, 0, 0), up);
        EXPECT_EQ(stored(mat4x4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 5, 0, 0, 0, 1).m), stored(v.m));
        // The rotation is the identity with +5 in z, so the origin maps to z = 5 and the eye
        // itself to z = 10.
        expectVec4Eq(vec4(0, 0, 5, 1), mat4x4transform(v, vec4(0, 0, 0, 1)));
        expectVec4Eq(vec4(0, 0, 10, 1), mat4x4transform(v, vec4(0, 0, 5, 1)));
    }
}

TEST(LookAt, TranslationIsPlusRotatedEye) {
    const vec3_t eye = vec3(1, 2, 3.5f);
    mat4x4_t v = mat4x4lookat(eye, vec3(0, 0, 0), vec3(0, 1, 0));
    // The centre lands on the positive camera z axis at the eye's distance, -eye on the origin.
    vec4_t c = mat4x4transform(v, vec4(0, 0, 0, 1));
    EXPECT_NEAR(0.0f, c.x, 1e-6f);
    EXPECT_NEAR(0.0f, c.y, 1e-6f);
    EXPECT_NEAR(vec3abs(eye), c.z, 1e-5f);
    vec4_t o = mat4x4transform(v, vec4(-eye.x, -eye.y, -eye.z, 1));
    EXPECT_NEAR(0.0f, o.x, 1e-6f);
    EXPECT_NEAR(0.0f, o.y, 1e-6f);
    EXPECT_NEAR(0.0f, o.z, 1e-6f);
    // The rows of R are the columns of the inverse look-at.
    EXPECT_EQ(stored(mat3x3transpose(mat3x3inverselookat(eye, vec3(0, 0, 0), vec3(0, 1, 0))).m),
              stored(mat3x3lookat(eye, vec3(0, 0, 0), vec3(0, 1, 0)).m));
}

TEST(LookAt, AffineInverseUndoesTheView) {
    const struct {
        vec3_t eye, center, up;
    } cameras[] = {
        {{0, 0, 5}, {0, 0, 0}, {0, 1, 0}},
        {{0.3f, 0.9f, 1.3f}, {0, 0, 0}, {0, 1, 0}},
        {{-4, 2, 7}, {1, -1, 0.5f}, {0.2f, 1, -0.3f}},
        {{3, 3, 3}, {-2, 0, 1}, {0, 0, 1}},
    };
    for (const auto& cam : cameras) {
        mat4x4_t v = mat4x4lookat(cam.eye, cam.center, cam.up);
        // The view's last row is (0, 0, 0, 1), so its affine inverse must undo it for each camera.
        expectNear(kId4.m, mat4x4mul(mat4x4affineinverse(v), v).m, 1e-5f);
    }
}

TEST(LookAt, EyeAtTheCentreGivesZeroAxes) {
    const vec3_t p = vec3(1, 2, 3);
    const std::vector<float> zero(9, 0.0f);
    // With no view direction every axis is zero, and the 4x4 form keeps only its corner 1.
    EXPECT_EQ(zero, stored(mat3x3inverselookat(p, p, vec3(0, 1, 0)).m));
    EXPECT_EQ(zero, stored(mat3x3lookat(p, p, vec3(0, 1, 0)).m));
    EXPECT_EQ(stored(mat4x4(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1).m),
              stored(mat4x4lookat(p, p, vec3(0, 1, 0)).m));
}

TEST(LookAt, UpParallelToViewGivesZeroSideAxes) {
    // Up (0, -2, 0) lies along the view from (0, 4, 0) to (0, 1, 0), so the side axes vanish. The
    // third column keeps the unit vector from centre to eye, (0, 1, 0).
    mat3x3_t m = mat3x3inverselookat(vec3(0, 4, 0), vec3(0, 1, 0), vec3(0, -2, 0));
    EXPECT_EQ(std::vector<float>({0, 0, 0, 0, 0, 0, 0, 1, 0}), stored(m.m));
}

}  // namespace
