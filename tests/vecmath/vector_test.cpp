/*
 * Checks the vecmath vector constructors and operations on hand-worked values. This includes exact
 * zero from self-subtraction, zero and NaN input to normalisation, and the handedness and
 * antisymmetry of the cross product.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "vecmath/vector.h"

namespace {

// EXPECT_FLOAT_EQ allows a few units in the last place, for results such as 0.6 and 0.8 that are
// not exact in float.
void expectVec3Eq(vec3_t expected, vec3_t actual) {
    EXPECT_FLOAT_EQ(expected.x, actual.x);
    EXPECT_FLOAT_EQ(expected.y, actual.y);
    EXPECT_FLOAT_EQ(expected.z, actual.z);
}

TEST(Vector, ConstructorsKeepFieldOrder) {
    vec2_t a = vec2(1, 2);
    vec3_t b = vec3(1, 2, 3);
    vec4_t c = vec4(1, 2, 3, 4);
    EXPECT_EQ(1.0f, a.x);
    EXPECT_EQ(2.0f, a.y);
    EXPECT_EQ(1.0f, b.x);
    EXPECT_EQ(2.0f, b.y);
    EXPECT_EQ(3.0f, b.z);
    EXPECT_EQ(1.0f, c.x);
    EXPECT_EQ(2.0f, c.y);
    EXPECT_EQ(3.0f, c.z);
    EXPECT_EQ(4.0f, c.w);
}

TEST(Vector, ArithmeticOperations) {
    expectVec3Eq(vec3(-3, 7, 0.5f), vec3sub(vec3(1, 9, 2), vec3(4, 2, 1.5f)));
    vec4_t scaled = vec4mul(vec4(1, -2, 3, 1), 2.5f);
    EXPECT_EQ(2.5f, scaled.x);
    EXPECT_EQ(-5.0f, scaled.y);
    EXPECT_EQ(7.5f, scaled.z);
    expectVec3Eq(vec3(0.5f, -1, 4), vec3div(vec3(1, -2, 8), 2));
    EXPECT_EQ(32.0f, vec3dot(vec3(1, 2, 3), vec3(4, 5, 6)));
    // vec3sq is the squared length, 1 + 4 + 9 = 14, and vec3abs is the length, 5 for (3, 0, -4).
    EXPECT_EQ(14.0f, vec3sq(vec3(1, 2, 3)));
    EXPECT_EQ(5.0f, vec3abs(vec3(3, 0, -4)));
}

TEST(Vector, SubtractingAVectorFromItselfGivesZero) {
    // Even 1e30 minus itself must be exactly zero. EXPECT_EQ compares with ==, so a -0.0 result
    // would also pass.
    const vec3_t cases[] = {{0, 0, 0}, {1, -2, 3}, {1e30f, -1e-30f, 12345.678f}, {-0.0f, 7, -7}};
    for (const vec3_t& a : cases) {
        vec3_t d = vec3sub(a, a);
        EXPECT_EQ(0.0f, d.x);
        EXPECT_EQ(0.0f, d.y);
        EXPECT_EQ(0.0f, d.z);
    }
}

TEST(Vector, NormalisesToUnitLength) {
    expectVec3Eq(vec3(0.6f, 0, 0.8f), vec3norm(vec3(3, 0, 4)));
    vec3_t n = vec3norm(vec3(-2, 5, 11));
    EXPECT_NEAR(1.0f, vec3abs(n), 1e-6f);
    EXPECT_LT(n.x, 0.0f);
}

TEST(Vector, ZeroVectorNormalisesToZero) {
    const vec3_t zeros[] = {{0, 0, 0}, {-0.0f, -0.0f, -0.0f}};
    for (const vec3_t& z : zeros) {
        // A zero vector, signed or not, must give zeros rather than NaN.
        vec3_t n = vec3norm(z);
        EXPECT_FALSE(std::isnan(n.x));
        EXPECT_EQ(0.0f, n.x);
        EXPECT_EQ(0.0f, n.y);
        EXPECT_EQ(0.0f, n.z);
    }
}

TEST(Vector, NotANumberPropagatesThroughNormalisation) {
    vec3_t n = vec3norm(vec3(1, NAN, 0));
    EXPECT_TRUE(std::isnan(n.x));
    EXPECT_TRUE(std::isnan(n.y));
    EXPECT_TRUE(std::isnan(n.z));
}

TEST(Vector, CrossProductIsRightHanded) {
    expectVec3Eq(vec3(0, 0, 1), vec3cross(vec3(1, 0, 0), vec3(0, 1, 0)));
    expectVec3Eq(vec3(1, 0, 0), vec3cross(vec3(0, 1, 0), vec3(0, 0, 1)));
    expectVec3Eq(vec3(0, 1, 0), vec3cross(vec3(0, 0, 1), vec3(1, 0, 0)));
    // (2·6 - 3·5, 3·4 - 1·6, 1·5 - 2·4) = (-3, 6, -3).
    expectVec3Eq(vec3(-3, 6, -3), vec3cross(vec3(1, 2, 3), vec3(4, 5, 6)));
}

TEST(Vector, CrossProductOfParallelVectorsIsZeroAndSwapNegates) {
    vec3_t p = vec3cross(vec3(1, 2, 3), vec3(-2, -4, -6));
    EXPECT_EQ(0.0f, p.x);
    EXPECT_EQ(0.0f, p.y);
    EXPECT_EQ(0.0f, p.z);
    vec3_t a = vec3(0.5f, -1.5f, 2), b = vec3(3, 1, -4);
    vec3_t ab = vec3cross(a, b), ba = vec3cross(b, a);
    // Swapping the operands must negate each component exactly.
    EXPECT_EQ(ab.x, -ba.x);
    EXPECT_EQ(ab.y, -ba.y);
    EXPECT_EQ(ab.z, -ba.z);
}

}  // namespace
