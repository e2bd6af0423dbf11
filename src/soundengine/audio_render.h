// Renders the player's output: one frame at a time, clipped to 16-bit stereo values.
#pragma once
#include <stdint.h>

#include "soundengine/paula.h"
#include "synths/modplayer/modplayer.h"

// Output frames per player tick: 44.44 ticks a second at 32,000 frames, like paulaStepFactor.
constexpr uint16_t samplesPerTick = 720;

// One float value to a 16-bit output value: clipped to +-32767, truncated.
static inline int16_t audioClipAndDither(float s) {
    if (s > 1.0f) return 32767;
    if (s < -1.0f) return -32767;
    return (int16_t)((double)s * 32767.0);
}

// Renders one frame of the four channels and paces the player: a tick after every
// samplesPerTick frames, heard from the next frame on.
static inline void musicGetSample(float* left, float* right) {
    t_modplayerInstance* mp = &modplayerInstance;
    paulaRender(mp->moduleData, mp->moduleSize, &mp->paulaInstance, left, right);
    if (mp->samples_rendered_tick >= samplesPerTick) {
        modplayerTick();
        mp->samples_rendered_tick = 1;
    } else {
        mp->samples_rendered_tick++;
    }
}

// Renders length values (length / 2 stereo frames, left first) into pBuffer.
void audioRender(int16_t* pBuffer, uint32_t length);
