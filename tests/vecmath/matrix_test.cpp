/*
 * Pins down the vecmath matrix layout and arithmetic. Constructors take entries row by row and
 * store them column by column, so a translation sits in m[12..14]. Getters, column constructors
 * and transposes are checked against that layout, and transforms, products and affine products
 * against hand-worked numbers. Exact comparisons go through stored(), which gives the entries in
 * storage order. One test checks that products sum their terms in a fixed order.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "matrix_expect.h"
#include "vecmath/matrix.h"

namespace {

mat4x4_t identity4() { return mat4x4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1); }

const mat4x4_t kTranslation = mat4x4(1, 0, 0, 5, 0, 1, 0, 6, 0, 0, 1, 7, 0, 0, 0, 1);

// A general matrix without special structure.
const mat4x4_t kGeneral = mat4x4(2, -1, 0.5f, 3, 4, 1.5f, -2, 0.25f, -3, 2, 1, -1, 0.5f, 7, -4, 2);

TEST(Matrix, ConstructorsTakeRowsAndStoreColumns) {
    EXPECT_EQ(std::vector<float>({1, 3, 2, 4}), stored(mat2x2(1, 2, 3, 4).m));
    // This is two rows of three, so storage holds the columns (1, 4), (2, 5) and (3, 6).
    EXPECT_EQ(std::vector<float>({1, 4, 2, 5, 3, 6}), stored(mat3x2(1, 2, 3, 4, 5, 6).m));
    EXPECT_EQ(std::vector<float>({1, 4, 7, 2, 5, 8, 3, 6, 9}),
              stored(mat3x3(1, 2, 3, 4, 5, 6, 7, 8, 9).m));
    EXPECT_EQ(std::vector<float>({1, 5, 9, 2, 6, 10, 3, 7, 11, 4, 8, 12}),
              stored(mat4x3(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12).m));
    EXPECT_EQ(std::vector<float>({1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 4, 8, 12, 16}),
              stored(mat4x4(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16).m));
    // The translation (5, 6, 7) is stored at m[12..14], the fourth column.
    EXPECT_EQ(std::vector<float>({5, 6, 7}),
              std::vector<float>(kTranslation.m + 12, kTranslation.m + 15));
}

TEST(Matrix, ElementGettersReadRowAndColumn) {
    // Element a_rc of these matrices is 10 r + c.
    const mat3x3_t m3 = mat3x3(11, 12, 13, 21, 22, 23, 31, 32, 33);
    // Entry i of the table is the getter for storage index i, which is row i % 3 + 1 and column i
    // / 3 + 1. For i = 5 that is mat3x3_32, expected to be 32.
    float (*const get3[])(mat3x3_t) = {mat3x3_11, mat3x3_21, mat3x3_31, mat3x3_12, mat3x3_22,
                                       mat3x3_32, mat3x3_13, mat3x3_23, mat3x3_33};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(10.0f * (i % 3 + 1) + (i / 3 + 1), get3[i](m3)) << i;

    const mat4x4_t m4 = mat4x4(11, 12, 13, 14, 21, 22, 23, 24, 31, 32, 33, 34, 41, 42, 43, 44);
    float (*const get4[])(mat4x4_t) = {mat4x4_11, mat4x4_21, mat4x4_31, mat4x4_41,
                                       mat4x4_12, mat4x4_22, mat4x4_32, mat4x4_42,
                                       mat4x4_13, mat4x4_23, mat4x4_33, mat4x4_43,
                                       mat4x4_14, mat4x4_24, mat4x4_34, mat4x4_44};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(10.0f * (i % 4 + 1) + (i / 4 + 1), get4[i](m4)) << i;
}

TEST(Matrix, ColumnAndRowGetters) {
    const mat3x3_t m = mat3x3(1, 2, 3, 4, 5, 6, 7, 8, 9);
    EXPECT_EQ(2.0f, mat3x3_12(m));
    // Column getters read down a column of the row-by-row argument list, and row getters read
    // across a row.
    const struct {
        vec3_t (*get)(mat3x3_t);
        vec3_t expected;
    } cases3[] = {
        {mat3x3_col1, {1, 4, 7}}, {mat3x3_col2, {2, 5, 8}}, {mat3x3_col3, {3, 6, 9}},
        {mat3x3_row1, {1, 2, 3}}, {mat3x3_row2, {4, 5, 6}}, {mat3x3_row3, {7, 8, 9}},
    };
    for (const auto& c : cases3) {
        vec3_t v = c.get(m);
        EXPECT_EQ(c.expected.x, v.x);
        EXPECT_EQ(c.expected.y, v.y);
        EXPECT_EQ(c.expected.z, v.z);
    }
    const mat4x4_t m4 = mat4x4(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    expectVec4Eq(vec4(1, 2, 3, 4), mat4x4_row1(m4));
    expectVec4Eq(vec4(5, 6, 7, 8), mat4x4_row2(m4));
    expectVec4Eq(vec4(9, 10, 11, 12), mat4x4_row3(m4));
    expectVec4Eq(vec4(13, 14, 15, 16), mat4x4_row4(m4));
}

TEST(Matrix, ColumnConstructorsAndTransposes) {
    // Each vector becomes a column, so the storage is the vectors in sequence. Transposing a
    // matrix given row by row yields the same storage.
    EXPECT_EQ(std::vector<float>({1, 2, 3, 4, 5, 6, 7, 8, 9}),
              stored(mat3x3cols(vec3(1, 2, 3), vec3(4, 5, 6), vec3(7, 8, 9)).m));
    EXPECT_EQ(std::vector<float>({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}),
              stored(mat4x4cols(vec4(1, 2, 3, 4), vec4(5, 6, 7, 8), vec4(9, 10, 11, 12),
                                vec4(13, 14, 15, 16))
                         .m));
    EXPECT_EQ(std::vector<float>({1, 2, 3, 4, 5, 6, 7, 8, 9}),
              stored(mat3x3transpose(mat3x3(1, 2, 3, 4, 5, 6, 7, 8, 9)).m));
    EXPECT_EQ(std::vector<float>({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}),
              stored(mat4x4transpose(
                         mat4x4(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16))
                         .m));
}

TEST(Matrix, AffineEmbedding) {
    const mat3x3_t m = mat3x3(1, 2, 3, 4, 5, 6, 7, 8, 9);
    // The 3x3 fills the top-left, the vector fills column 4 (m[12..14]), and the last row is (0,
    // 0, 0, 1).
    EXPECT_EQ(std::vector<float>({1, 4, 7, 0, 2, 5, 8, 0, 3, 6, 9, 0, 0, 0, 0, 1}),
              stored(mat4x4affine3x3(m, vec3(0, 0, 0)).m));
    EXPECT_EQ(std::vector<float>({1, 4, 7, 0, 2, 5, 8, 0, 3, 6, 9, 0, -1, -2, -3, 1}),
              stored(mat4x4affine3x3(m, vec3(-1, -2, -3)).m));
}

TEST(Matrix, TranslationTransformsPointsButNotDirections) {
    // w = 1 picks up the translation and w = 0 does not.
    expectVec4Eq(vec4(6, 8, 10, 1), mat4x4transform(kTranslation, vec4(1, 2, 3, 1)));
    expectVec4Eq(vec4(1, 2, 3, 0), mat4x4transform(kTranslation, vec4(1, 2, 3, 0)));
    // All four rows take part, no division by w.
    expectVec4Eq(vec4(12, 28, 44, 60),
                 mat4x4transform(mat4x4(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16),
                                 vec4(1, 0, 1, 2)));
}

TEST(Matrix, SmallerTransforms) {
    vec2_t a = mat2x2transform(mat2x2(1, 2, 3, 4), vec2(5, 6));
    EXPECT_EQ(17.0f, a.x);
    EXPECT_EQ(39.0f, a.y);
    // The third column of a mat3x2 is the translation: 5 + 12 + 10 = 27 and 15 + 24 + 20 = 59.
    vec2_t b = mat3x2transform(mat3x2(1, 2, 10, 3, 4, 20), vec2(5, 6));
    EXPECT_EQ(27.0f, b.x);
    EXPECT_EQ(59.0f, b.y);
    vec3_t c = mat3x3transform(mat3x3(1, 2, 3, 4, 5, 6, 7, 8, 9), vec3(1, 0, -1));
    EXPECT_EQ(-2.0f, c.x);
    EXPECT_EQ(-2.0f, c.y);
    EXPECT_EQ(-2.0f, c.z);
    // The diagonal (1, 2, 3) scales the point, and column 4 adds (5, 6, 7).
    vec3_t d = mat4x3transform(mat4x3(1, 0, 0, 5, 0, 2, 0, 6, 0, 0, 3, 7), vec3(1, 1, 1));
    EXPECT_EQ(6.0f, d.x);
    EXPECT_EQ(8.0f, d.y);
    EXPECT_EQ(10.0f, d.z);
}

TEST(Matrix, ProductWithIdentityIsUnchanged) {
    // Products with the identity must be exact, entry by entry.
    EXPECT_EQ(stored(kGeneral.m), stored(mat4x4mul(kGeneral, identity4()).m));
    EXPECT_EQ(stored(kGeneral.m), stored(mat4x4mul(identity4(), kGeneral).m));
}

TEST(Matrix, ProductAppliesRightOperandFirst) {
    // A quarter turn about z, then the translation.
    const mat4x4_t r = mat4x4(0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    vec4_t p = mat4x4transform(mat4x4mul(kTranslation, r), vec4(1, 0, 0, 1));
    expectVec4Eq(vec4(5, 7, 7, 1), p);
}

TEST(Matrix, ProductsOfSmallerMatrices) {
    // (1 2; 3 4)(5 6; 7 8) has rows (19, 22) and (43, 50), stored by column.
    EXPECT_EQ(std::vector<float>({19, 43, 22, 50}),
              stored(mat2x2mul(mat2x2(1, 2, 3, 4), mat2x2(5, 6, 7, 8)).m));
    // Rows of the product: (30, 24, 18), (84, 69, 54), (138, 114, 90).
    EXPECT_EQ(std::vector<float>({30, 84, 138, 24, 69, 114, 18, 54, 90}),
              stored(mat3x3mul(mat3x3(1, 2, 3, 4, 5, 6, 7, 8, 9),
                               mat3x3(9, 8, 7, 6, 5, 4, 3, 2, 1))
                         .m));
}

TEST(Matrix, ProductAddsTermsInAscendingOrder) {
    // Row (1e8, 1, -1e8, 0) times column (1, 1, 1, 0): 1e8 + 1 rounds back to 1e8 in single
    // precision, so the ascending sum is 0 where another order would give 1.
    const mat4x4_t a = mat4x4(1e8f, 1, -1e8f, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    const mat4x4_t b = mat4x4(1, 0, 0, 0, 1, 1, 0, 0, 1, 0, 1, 0, 0, 0, 0, 1);
    EXPECT_EQ(0.0f, mat4x4_11(mat4x4mul(a, b)));
    mat4x4_t dst;
    // The pointer form must keep the same summation order.
    mat4x4mul3(&dst, &a, &b);
    EXPECT_EQ(0.0f, mat4x4_11(dst));
}

TEST(Matrix, ProductThroughPointersEqualsProductByValue) {
    const mat4x4_t b = mat4x4transpose(kGeneral);
    mat4x4_t dst;
    mat4x4mul3(&dst, &kGeneral, &b);
    EXPECT_EQ(stored(mat4x4mul(kGeneral, b).m), stored(dst.m));
}

TEST(Matrix, ProductMayBeAssignedToAnOperand) {
    const mat4x4_t n = mat4x4transpose(kGeneral);
    const mat4x4_t expected = mat4x4mul(kGeneral, n);
    mat4x4_t m = kGeneral;
    // Assigning the result to the variable that held either operand must give the same entries as
    // a separate result.
    m = mat4x4mul(m, n);
    EXPECT_EQ(stored(expected.m), stored(m.m));
    mat4x4_t k = n;
    k = mat4x4mul(kGeneral, k);
    EXPECT_EQ(stored(expected.m), stored(k.m));
}

// Row 4 of both operands, (9, 8, 7, 6) and (5, 4, 3, 2), is not read, and the result's last row is
// (0, 0, 0, 1).
TEST(Matrix, AffineProductsIgnoreTheLastRow) {
    // La Lb has rows (2, -1, 0), (1, 0, 0) and (0, 0, 2). La tb + ta = (4 + 10 + 1, 5 + 2, 12 + 3)
    // = (15, 7, 15).
    const mat4x4_t a = mat4x4(1, 2, 0, 1, 0, 1, 0, 2, 0, 0, 2, 3, 9, 8, 7, 6);
    const mat4x4_t b = mat4x4(0, -1, 0, 4, 1, 0, 0, 5, 0, 0, 1, 6, 5, 4, 3, 2);
    // Rows 1 to 3 of [La Lb | La tb + ta].
    EXPECT_EQ(std::vector<float>({2, 1, 0, 0, -1, 0, 0, 0, 0, 0, 2, 0, 15, 7, 15, 1}),
              stored(mat4x4affinemul(a, b).m));

    const mat3x3_t a3 = mat3x3(1, 2, 1, 0, 1, 2, 7, 8, 9);
    const mat3x3_t b3 = mat3x3(0, -1, 4, 1, 0, 5, 3, 2, 1);
    // The 3x3 form uses the same numbers in two dimensions and writes (0, 0, 1) as its last row.
    EXPECT_EQ(std::vector<float>({2, 1, 0, -1, 0, 0, 15, 7, 1}),
              stored(mat3x3affinemul(a3, b3).m));
}

TEST(Matrix, RectangularAffineProducts) {
    const mat3x2_t a = mat3x2(1, 2, 1, 0, 1, 2);
    const mat3x2_t b = mat3x2(0, -1, 4, 1, 0, 5);
    // These are the same maps as the 3x3 case, without the ignored row.
    EXPECT_EQ(std::vector<float>({2, 1, -1, 0, 15, 7}), stored(mat3x2affinemul(a, b).m));

    const mat4x3_t a43 = mat4x3(1, 2, 0, 1, 0, 1, 0, 2, 0, 0, 2, 3);
    const mat4x3_t b43 = mat4x3(0, -1, 0, 4, 1, 0, 0, 5, 0, 0, 1, 6);
    EXPECT_EQ(std::vector<float>({2, 1, 0, -1, 0, 0, 0, 0, 2, 15, 7, 15}),
              stored(mat4x3affinemul(a43, b43).m));
    // The same map applied to a point as the product of the two transforms.
    vec3_t p = vec3(0.5f, -2, 3);
    // All entries and the point are small binary fractions, so both routes are exact and must
    // agree bit for bit.
    vec3_t once = mat4x3transform(mat4x3affinemul(a43, b43), p);
    vec3_t twice = mat4x3transform(a43, mat4x3transform(b43, p));
    EXPECT_EQ(twice.x, once.x);
    EXPECT_EQ(twice.y, once.y);
    EXPECT_EQ(twice.z, once.z);
}

}  // namespace
