// Comparisons of the 3D library's vectors and matrices in tests.
#pragma once

#include <gtest/gtest.h>

#include <stddef.h>
#include <vector>

#include "vecmath/vector.h"

// A matrix's entries in storage order, for whole-matrix comparisons.
template <size_t N>
std::vector<float> stored(const float (&m)[N]) {
    return std::vector<float>(m, m + N);
}

template <size_t N>
void expectNear(const float (&expected)[N], const float (&actual)[N], float tolerance) {
    for (size_t i = 0; i < N; ++i) EXPECT_NEAR(expected[i], actual[i], tolerance) << "entry " << i;
}

inline void expectVec3Near(vec3_t expected, vec3_t actual, float tolerance) {
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}

inline void expectVec4Eq(vec4_t expected, vec4_t actual) {
    EXPECT_EQ(expected.x, actual.x);
    EXPECT_EQ(expected.y, actual.y);
    EXPECT_EQ(expected.z, actual.z);
    EXPECT_EQ(expected.w, actual.w);
}
