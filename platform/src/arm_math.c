// Table-interpolated sine and cosine.
#include "arm_math.h"

// One turn as a fraction in [0, 1), read from the table with linear interpolation.
static float32_t tableTurn(float32_t in) {
    int32_t n = (int32_t)in;
    if (in < 0.0f) n--;
    in = in - (float32_t)n;

    float32_t findex = (float32_t)FAST_MATH_TABLE_SIZE * in;
    uint16_t index = (uint16_t)findex;
    // A fraction just below 1 can round up to a whole turn.
    if (index >= FAST_MATH_TABLE_SIZE) {
        index = 0;
        findex -= (float32_t)FAST_MATH_TABLE_SIZE;
    }
    const float32_t fract = findex - (float32_t)index;
    const float32_t a = sinTable_f32[index];
    const float32_t b = sinTable_f32[index + 1];
    return (1.0f - fract) * a + fract * b;
}

float32_t arm_sin_f32(float32_t x) {
    // x in turns: x / (2 pi).
    return tableTurn(x * 0.159154943092f);
}

float32_t arm_cos_f32(float32_t x) {
    // A quarter turn ahead of the sine.
    return tableTurn(x * 0.159154943092f + 0.25f);
}
