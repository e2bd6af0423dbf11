// Table-interpolated sine and cosine, square root.
#include <gtest/gtest.h>

#include <math.h>

#include "arm_math.h"

TEST(SinTable, OneTurnOf512StepsClosedByTheFirstValue) {
    EXPECT_EQ(sinTable_f32[0], 0.0f);
    EXPECT_EQ(sinTable_f32[128], 1.0f);
    EXPECT_EQ(sinTable_f32[256], 0.0f);
    EXPECT_EQ(sinTable_f32[384], -1.0f);
    EXPECT_EQ(sinTable_f32[512], 0.0f);
    for (int i = 0; i <= 512; i++) EXPECT_NEAR(sinTable_f32[i], sin(2.0 * M_PI * i / 512), 6e-8) << i;
}

TEST(ArmSin, TableEntriesAndInterpolationBetweenThem) {
    // At a table step the table value comes back; halfway the mean of two neighbours.
    const float step = 6.28318530718f / 512.0f;
    EXPECT_FLOAT_EQ(arm_sin_f32(0.0f), 0.0f);
    EXPECT_NEAR(arm_sin_f32(64 * step), sinTable_f32[64], 1e-6);
    EXPECT_NEAR(arm_sin_f32(64.5f * step), 0.5f * (sinTable_f32[64] + sinTable_f32[65]), 1e-6);
    EXPECT_NEAR(arm_cos_f32(0.0f), 1.0f, 1e-6);
}

TEST(ArmSin, CloseToTheTrueSineAndCosineOverManyTurns) {
    // Linear interpolation of 512 steps: error at most h^2 / 8 (1.9e-5) plus rounding.
    float worst = 0.0f;
    for (int i = -20000; i <= 20000; i++) {
        const float x = i * 0.00731f;
        worst = fmaxf(worst, fabsf(arm_sin_f32(x) - (float)sin((double)x)));
        worst = fmaxf(worst, fabsf(arm_cos_f32(x) - (float)cos((double)x)));
    }
    EXPECT_LT(worst, 2.5e-5f);
}

TEST(ArmSin, JustBelowAWholeTurnReadsNoEntryPastTheTable) {
    // The fraction of a turn rounds up to 1: the index wraps to the start of the table.
    const float x = nextafterf(6.28318530718f, 0.0f);
    EXPECT_NEAR(arm_sin_f32(x), 0.0f, 1e-4);
    EXPECT_NEAR(arm_sin_f32(-1e-9f), 0.0f, 1e-6);
}

TEST(ArmSin, ScrollerWaveValues) {
    EXPECT_EQ((int)(30.0f * arm_sin_f32(1.57f)), 29);
    EXPECT_EQ((int)(30.0f * arm_sin_f32(3.14f)), 0);
}

TEST(ArmSqrt, RootOrZeroWithAnArgumentError) {
    float32_t out = -1.0f;
    EXPECT_EQ(arm_sqrt_f32(18.0f, &out), ARM_MATH_SUCCESS);
    EXPECT_FLOAT_EQ(out, sqrtf(18.0f));
    EXPECT_EQ(arm_sqrt_f32(0.0f, &out), ARM_MATH_SUCCESS);
    EXPECT_EQ(out, 0.0f);
    out = -1.0f;
    EXPECT_EQ(arm_sqrt_f32(-4.0f, &out), ARM_MATH_ARGUMENT_ERROR);
    EXPECT_EQ(out, 0.0f);
    out = -1.0f;
    EXPECT_EQ(arm_sqrt_f32(NAN, &out), ARM_MATH_ARGUMENT_ERROR);
    EXPECT_EQ(out, 0.0f);
}
