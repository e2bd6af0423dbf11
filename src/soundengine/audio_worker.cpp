#include "soundengine/audio_worker.h"

#include "stm32f4xx.h"

uint16_t lastBufferPos;

static_assert(AUDIO_RING_VALUES % AUDIO_BLOCK_VALUES == 0, "the ring holds whole blocks");

void audioInit(void) {
    lastBufferPos = 0;
    (void)EVAL_AUDIO_Init(3, 85);
    Audio_MAL_Play();
}

void audioWorker(void) {
    // Values the DMA has sent in its current lap of the ring.
    const uint16_t pos = uint16_t(AUDIO_RING_VALUES - DMA1_Stream7->NDTR);
    if (pos > lastBufferPos) {
        if (pos - lastBufferPos >= AUDIO_BLOCK_VALUES) {
            audioRender(&buffer[lastBufferPos], AUDIO_BLOCK_VALUES);
            lastBufferPos = uint16_t(lastBufferPos + AUDIO_BLOCK_VALUES);
            if (lastBufferPos >= AUDIO_RING_VALUES) lastBufferPos = 0;
        }
    } else {
        // The DMA has wrapped to the start of the ring, or stands at the write position.
        audioRender(&buffer[lastBufferPos], uint32_t(AUDIO_RING_VALUES - lastBufferPos));
        lastBufferPos = 0;
        if (pos >= AUDIO_BLOCK_VALUES) {
            audioRender(&buffer[0], AUDIO_BLOCK_VALUES);
            lastBufferPos = AUDIO_BLOCK_VALUES;
        }
    }
}
