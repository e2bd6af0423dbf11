// The board's audio output: the codec set up over I2C1, I2S3 as master transmitter with
// master clock, and DMA1 Stream 7 sending the audio ring circularly to SPI3.
#pragma once
#include <stdint.h>

#include "stm32f4xx_dma.h"

constexpr uint16_t AUDIO_RING_VALUES = 4096;  // 2048 stereo frames, left value first

// The ring the stream plays, alone in the second DMA-reachable RAM bank; never cleared.
extern int16_t buffer[AUDIO_RING_VALUES];

// Stream settings: filled once by EVAL_AUDIO_Init, completed with the ring's address and
// count by every Audio_MAL_Play.
extern DMA_InitTypeDef DMA_InitStructure;
// Poll budget of the control-bus wait under way.
extern volatile uint32_t CODECTimeout;

// Sets up pins, codec, I2S and the stream (left disabled). Returns 0 when every counted
// register write read back the value written, else 1 (and then the stream, its clock
// and SPI3's DMA request are not set up). The output device is ignored: the codec
// always drives its headphone outputs.
uint32_t EVAL_AUDIO_Init(uint16_t OutputDevice, uint8_t Volume);
// Starts the stream at the start of the ring and switches I2S on if it is off.
void Audio_MAL_Play(void);
// Stops the stream; I2S and the codec keep running.
void Audio_MAL_Stop(void);

// Writes one codec register and reads it back: 0 when the byte read back is the one
// written, else 1.
uint32_t Codec_WriteRegister(uint8_t RegisterAddr, uint8_t RegisterValue);
// Reads one codec register.
uint32_t Codec_ReadRegister(uint8_t RegisterAddr);
// A control-bus wait ran out of budget: stops here for good.
[[noreturn]] void Codec_TIMEOUT_UserCallback(void);

// The volume byte of the master volume registers for a volume 0..100 (above 100 as 100).
constexpr uint8_t codecVolumeByte(uint8_t volume) {
    return uint8_t(((volume > 100u) ? 100u : (uint32_t(volume) * 255u) / 100u) + 25u);
}
static_assert(codecVolumeByte(85) == 0xF1 && codecVolumeByte(90) == 0xFE && codecVolumeByte(91) == 0x01 &&
                  codecVolumeByte(100) == 0x18 && codecVolumeByte(101) == 0x7D,
              "volume bytes");

extern "C" void DMA1_Stream7_IRQHandler(void);
