// Shared small helpers: the table sine and the xorshift step.
#pragma once
#include <stdint.h>

#include "arm_math.h"

// Sine of an angle in 1/512 of a turn, straight from the table (no interpolation); the
// cosine of a is sinTurbo(a + 128).
inline float sinTurbo(int16_t x) {
    return sinTable_f32[x & 511];
}

// The xorshift state (defined with the laser circles): 314159265 at power-up, never reseeded.
extern uint32_t random32;

// One 13/17/5 xorshift step of random32; returns the new state.
inline uint32_t xorshift32(void) {
    random32 ^= random32 << 13;
    random32 ^= random32 >> 17;
    random32 ^= random32 << 5;
    return random32;
}
