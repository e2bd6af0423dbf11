/*
 * Checks the float matrix inverses, general and affine, in three ways: against exact hand-worked
 * results, against the identity for random well-conditioned matrices, and on singular input.
 * Matrices are compared through stored(). Exact cases use EXPECT_EQ on every stored entry, and the
 * random ones use expectNear with a tolerance of 1e-5. The affine forms read only the top rows,
 * and their square forms write back the last row of an identity.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "matrix_expect.h"
#include "vecmath/matrix.h"

namespace {

// N is deduced from the array, so every entry of a 4-, 9- or 16-entry result is checked, and a
// failure names its index.
template <size_t N>
void expectAllNonFinite(const float (&m)[N]) {
    for (size_t i = 0; i < N; ++i) EXPECT_FALSE(std::isfinite(m[i])) << "entry " << i;
}

const mat2x2_t kId2 = mat2x2(1, 0, 0, 1);
const mat3x2_t kId32 = mat3x2(1, 0, 0, 0, 1, 0);
const mat3x3_t kId3 = mat3x3(1, 0, 0, 0, 1, 0, 0, 0, 1);
const mat4x3_t kId43 = mat4x3(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0);
const mat4x4_t kId4 = mat4x4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);

TEST(Inverse, IdentityInvertsToItself) {
    EXPECT_EQ(stored(kId2.m), stored(mat2x2inverse(kId2).m));
    EXPECT_EQ(stored(kId3.m), stored(mat3x3inverse(kId3).m));
    EXPECT_EQ(stored(kId4.m), stored(mat4x4inverse(kId4).m));
    EXPECT_EQ(stored(kId32.m), stored(mat3x2affineinverse(kId32).m));
    EXPECT_EQ(stored(kId3.m), stored(mat3x3affineinverse(kId3).m));
    EXPECT_EQ(stored(kId43.m), stored(mat4x3affineinverse(kId43).m));
    EXPECT_EQ(stored(kId4.m), stored(mat4x4affineinverse(kId4).m));
}

TEST(Inverse, WorkedTwoByTwoMatrices) {
    // The determinant of (1 2; 3 4) is -2. The inverse is (4 -2; -3 1) / -2 = (-2 1; 1.5 -0.5),
    // which is exact in float.
    EXPECT_EQ(stored(mat2x2(-2, 1, 1.5f, -0.5f).m), stored(mat2x2inverse(mat2x2(1, 2, 3, 4)).m));
    EXPECT_EQ(stored(mat2x2(0.5f, 0, 0, 0.25f).m), stored(mat2x2inverse(mat2x2(2, 0, 0, 4)).m));
}

TEST(Inverse, WorkedThreeAndFourByFourMatrices) {
    // Determinant 1: every step is exact.
    EXPECT_EQ(stored(mat3x3(-24, 18, 5, 20, -15, -4, -5, 4, 1).m),
              stored(mat3x3inverse(mat3x3(1, 2, 3, 0, 1, 4, 5, 6, 0)).m));
    EXPECT_EQ(stored(mat3x3(0.5f, 0, 0, 0, 0.25f, 0, 0, 0, 0.125f).m),
              stored(mat3x3inverse(mat3x3(2, 0, 0, 0, 4, 0, 0, 0, 8)).m));
    const mat4x4_t t = mat4x4(1, 0, 0, 5, 0, 1, 0, 6, 0, 0, 1, 7, 0, 0, 0, 1);
    EXPECT_EQ(stored(mat4x4(1, 0, 0, -5, 0, 1, 0, -6, 0, 0, 1, -7, 0, 0, 0, 1).m),
              stored(mat4x4inverse(t).m));
    // A shear in the last row and the first column: the inverse negates it.
    const mat4x4_t s = mat4x4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 3, 0, 0, 1);
    EXPECT_EQ(stored(mat4x4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -3, 0, 0, 1).m),
              stored(mat4x4inverse(s).m));
}

TEST(Inverse, TwoDimensionalAffineInverses) {
    EXPECT_EQ(stored(mat3x2(1, 0, -5, 0, 1, -7).m),
              stored(mat3x2affineinverse(mat3x2(1, 0, 5, 0, 1, 7)).m));
    // Row 3 is not read and comes back as (0, 0, 1).
    EXPECT_EQ(stored(mat3x3(1, 0, -5, 0, 1, -7, 0, 0, 1).m),
              stored(mat3x3affineinverse(mat3x3(1, 0, 5, 0, 1, 7, 7, 8, 9)).m));
    // Linear part and translation together: x' = 2x + 4, y' = 4y - 8.
    EXPECT_EQ(stored(mat3x2(0.5f, 0, -2, 0, 0.25f, 2).m),
              stored(mat3x2affineinverse(mat3x2(2, 0, 4, 0, 4, -8)).m));
}

TEST(Inverse, ThreeDimensionalAffineInverses) {
    // x' = 2z + 1, y' = 4x - 2, z' = 0.5y + 3.
    const mat4x3_t a = mat4x3(0, 0, 2, 1, 4, 0, 0, -2, 0, 0.5f, 0, 3);
    // Solving back gives x = 0.25y' + 0.5, y = 2z' - 6 and z = 0.5x' - 0.5.
    const mat4x3_t expected = mat4x3(0, 0.25f, 0, 0.5f, 0, 0, 2, -6, 0.5f, 0, 0, -0.5f);
    EXPECT_EQ(stored(expected.m), stored(mat4x3affineinverse(a).m));

    // The square form ignores row 4 and writes (0, 0, 0, 1).
    const mat4x4_t a4 = mat4x4(0, 0, 2, 1, 4, 0, 0, -2, 0, 0.5f, 0, 3, 9, 9, 9, 9);
    const mat4x4_t expected4 = mat4x4(0, 0.25f, 0, 0.5f, 0, 0, 2, -6, 0.5f, 0, 0, -0.5f, 0, 0, 0, 1);
    EXPECT_EQ(stored(expected4.m), stored(mat4x4affineinverse(a4).m));
}

TEST(Inverse, RandomMatricesTimesTheirInverseGiveIdentity) {
    // A fixed seed keeps the fifty matrices the same on every run.
    std::mt19937 rng(20261216);
    std::uniform_real_distribution<float> entry(-1.0f, 1.0f);
    for (int n = 0; n < 50; ++n) {
        // Diagonally dominant, so safely invertible.
        mat4x4_t a4;
        // i % 5 == 0 picks storage indices 0, 5, 10 and 15, the diagonal. Each diagonal entry is
        // at least 3, which exceeds the sum of the row's other three entries, each below 1 in
        // size.
        for (int i = 0; i < 16; ++i) a4.m[i] = entry(rng) + (i % 5 == 0 ? 4.0f : 0.0f);
        expectNear(kId4.m, mat4x4mul(a4, mat4x4inverse(a4)).m, 1e-5f);
        expectNear(kId4.m, mat4x4mul(mat4x4inverse(a4), a4).m, 1e-5f);

        mat3x3_t a3;
        for (int i = 0; i < 9; ++i) a3.m[i] = entry(rng) + (i % 4 == 0 ? 3.0f : 0.0f);
        expectNear(kId3.m, mat3x3mul(a3, mat3x3inverse(a3)).m, 1e-5f);

        // A general affine map: inverse composed with it is the identity map.
        mat4x4_t f = a4;
        // Indices 3, 7 and 11 are the first three entries of the last row in column order, so the
        // last row becomes (0, 0, 0, 1).
        f.m[3] = f.m[7] = f.m[11] = 0;
        f.m[15] = 1;
        expectNear(kId4.m, mat4x4mul(mat4x4affineinverse(f), f).m, 1e-5f);
    }
}

TEST(Inverse, SingularMatricesGiveNonFiniteEntries) {
    // A zero row: det is 0, every entry a division by zero.
    expectAllNonFinite(mat2x2inverse(mat2x2(0, 0, 3, 4)).m);
    // The second row is zero.
    expectAllNonFinite(mat3x3inverse(mat3x3(1, 2, 3, 0, 0, 0, 7, 8, 10)).m);
    expectAllNonFinite(mat4x4inverse(mat4x4(1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 0, 0, 2, 7, 1, 8)).m);
}

}  // namespace
