// The few DSP operations the firmware uses: table-interpolated sine and cosine, square root.
#pragma once
#include <math.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef float float32_t;

typedef enum {
    ARM_MATH_SUCCESS = 0,
    ARM_MATH_ARGUMENT_ERROR = -1,
} arm_status;

// Steps of one turn in the sine table.
#define FAST_MATH_TABLE_SIZE 512

// sin(2 pi i / 512) for i = 0 .. 512 (the last entry closes the turn).
extern const float32_t sinTable_f32[FAST_MATH_TABLE_SIZE + 1];

// Sine and cosine of x radians, linearly interpolated between the table's entries.
float32_t arm_sin_f32(float32_t x);
float32_t arm_cos_f32(float32_t x);

// Square root of in; a negative (or not-a-number) input gives 0 and an argument error.
static inline arm_status arm_sqrt_f32(float32_t in, float32_t* pOut) {
    if (in >= 0.0f) {
        *pOut = sqrtf(in);
        return ARM_MATH_SUCCESS;
    }
    *pOut = 0.0f;
    return ARM_MATH_ARGUMENT_ERROR;
}

#ifdef __cplusplus
}
#endif
