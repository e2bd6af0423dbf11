#include "soundengine/audio_render.h"

#include "platform_reg.h"

// About what a stereo frame costs the chip (four channels, the mix, two double-precision
// scalings). The board model runs the render in no time; without this the frame loop's
// next poll of the stream would find it where the render started.
constexpr uint32_t kRenderCyclesPerFrame = 600;

void audioRender(int16_t* pBuffer, uint32_t length) {
    for (uint32_t i = 0; i < length / 2; i++) {
        float left, right;
        musicGetSample(&left, &right);
        pBuffer[2 * i] = audioClipAndDither(left);
        pBuffer[2 * i + 1] = audioClipAndDither(right);
    }
    PLATFORM_BUSY(length / 2 * kRenderCyclesPerFrame);
}
