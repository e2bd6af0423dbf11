#include "soundengine/audio_render.h"

void audioRender(int16_t* pBuffer, uint32_t length) {
    for (uint32_t i = 0; i < length / 2; i++) {
        float left, right;
        musicGetSample(&left, &right);
        pBuffer[2 * i] = audioClipAndDither(left);
        pBuffer[2 * i + 1] = audioClipAndDither(right);
    }
}
