// The four Paula channels: per-frame sample stepping and the channel sum.
#pragma once
#include <math.h>
#include <stdint.h>

struct t_paulaChannel {
    uint32_t addr;           // image offset of the sample's first played byte
    uint32_t length;         // bytes to play
    int8_t volume;           // 0..64 in normal use, negative plays inverted
    uint32_t loop_end;       // position at which a looping sample jumps back
    uint32_t loop_length;    // how far it jumps back
    uint8_t loop_enable;     // 1 = loop, 0 = play once
    float finalrate;         // current Amiga period
    float finalrate_reciproc;
    float position;          // bytes from addr, with fraction
    uint8_t playing;
    float out;               // value of the current frame
};

struct t_paulaInstance {
    t_paulaChannel paulachannel[4];
};

// 3,546,895 / 32,000: bytes per frame at period 1. Computed for 32,000 frames a second
// while I2S sends 34,555 (as samplesPerTick is): the module plays about 8 % fast and
// 1.33 semitones high, and that is how it is meant to sound.
constexpr float paulaStepFactor = 110.84047f;

// The signed sample byte at addr + position; everything outside the image reads 0.
static inline int8_t paulaSampleByte(const char* moduleData, uint32_t moduleSize, uint32_t addr,
                                     float position) {
    if (addr >= moduleSize || !(position < (float)(moduleSize - addr))) return 0;
    return (int8_t)moduleData[addr + (uint32_t)position];
}

// Advances channel ch by one frame and sets its out.
static inline void paulaProcchan(const char* moduleData, uint32_t moduleSize,
                                 t_paulaInstance* paulaInstance, uint8_t ch) {
    t_paulaChannel* c = &paulaInstance->paulachannel[ch];
    if (!c->playing) {
        c->out = 0.0f;
        return;
    }
    c->position = fmaf(c->finalrate_reciproc, paulaStepFactor, c->position);
    if (c->loop_enable == 1) {
        if (c->position >= (float)c->loop_end) c->position = c->position - (float)c->loop_length;
    } else if (c->position >= (float)c->length) {
        c->playing = 0;  // this frame still sounds
    }
    const float b = (float)paulaSampleByte(moduleData, moduleSize, c->addr, c->position);
    c->out = (b / 255.0f) * ((float)c->volume * 0.015625f);
}

// Runs the four channels for one frame; both sides get the same sum.
static inline void paulaRender(const char* moduleData, uint32_t moduleSize,
                               t_paulaInstance* paulaInstance, float* left, float* right) {
    for (uint8_t ch = 0; ch < 4; ch++) paulaProcchan(moduleData, moduleSize, paulaInstance, ch);
    const t_paulaChannel* c = paulaInstance->paulachannel;
    const float s = ((c[0].out + c[3].out) + c[1].out) + c[2].out;
    *left = s;
    *right = s;
}
