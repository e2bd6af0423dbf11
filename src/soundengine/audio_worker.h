// The audio ring and its fill: the DMA plays the ring circularly, the main loop renders
// blocks into the part it has just played.
#pragma once
#include <stdint.h>

#include "soundengine/audio_render.h"
#include "system/discovery/audio_codec.h"

constexpr uint16_t AUDIO_BLOCK_VALUES = 512;  // 256 stereo frames per block

// Ring index of the next block to render: 0, 512, ..., 3584.
extern uint16_t lastBufferPos;

// Sets up the audio output and starts playback at the start of the ring.
void audioInit(void);
// Tops up the ring behind the DMA's read position; called from the main loop.
void audioWorker(void);
