// Four-channel module player: loader and sequencer over the image in read-only memory.
#pragma once
#include <stdint.h>

#include "soundengine/paula.h"

struct t_modplayerChannelState {
    uint8_t sample_id;          // counted from 0
    uint16_t triggered_rate;    // period of the last note, after finetune
    uint16_t rate_before_fx;    // period before arpeggio and vibrato
    uint8_t arptableindex[3];   // semitone offsets of the three arpeggio steps
    uint8_t vibrato_amplitude;  // 0..15, 0 = off
    uint8_t vibrato_frequency;  // 0..15
    uint8_t vibrato_phase;      // 0..63
    int8_t volume_slide;
    int8_t volume;
    int8_t pitch_slide;
    int16_t pitch_slide_limit_hi;
    int16_t pitch_slide_limit_lo;
};

struct t_modplayerSampleHeader {
    uint32_t length;  // bytes
    int8_t finetune;  // as stored; the low 4 bits count
    uint8_t volume;   // as stored
    uint8_t loop;     // 1 when the loop is longer than one word
    uint32_t loop_start;
    uint32_t loop_length;
    uint32_t loop_end;
    uint32_t data_offset;  // from offset_samples: 4 + the lengths of all earlier samples
};

struct t_modplayerSongInfo {
    uint32_t offset_samples;
    uint32_t offset_songheader;
    uint32_t offset_patterns;
    uint8_t numpatterns;
    uint8_t numsongpos;
    uint8_t patterntable[128];
    uint8_t numsamples;  // 31 or 15
    uint8_t numchannels;
};

struct t_modplayerInstance {
    t_paulaInstance paulaInstance;
    uint16_t samples_rendered_tick;  // frames since the last tick
    t_modplayerChannelState channelstate[4];
    t_modplayerSampleHeader sampleheader[31];
    t_modplayerSongInfo songinfo;
    const char* moduleData;
    uint8_t speed;  // ticks per row
    uint8_t songpos;
    uint8_t activerow;
    uint8_t tick;
    uint8_t arpindex;
    uint32_t moduleSize;  // bytes of the image; reads past it give 0
};

extern t_modplayerInstance modplayerInstance;

// Byte of the loaded image; past its end the image reads as zeros.
static inline uint8_t modplayerImageByte(uint32_t offset) {
    return offset < modplayerInstance.moduleSize ? (uint8_t)modplayerInstance.moduleData[offset] : 0;
}

extern const float finetune[16];
extern const float arptable_reciproc[16];
extern const float vibratotable[16][64];

// Resets the player and loads the embedded module.
void musicInit();

void modplayerInit();
void modplayerLoadModule(const char* moddata, const uint32_t size);
void modplayerCopySampleinfo();
void modplayerCopySonginfo();
uint8_t modplayerGetHighestPatternNumber();
void modplayerGetSampleName(char* buf, uint8_t id);
void modplayerGetSongName(char* buf);

void modplayerTick();
void modplayerProcessRow();
void modplayerNextRow();
void modplayerProcessFrame();
void modplayerTriggerOffset(uint8_t ch, uint8_t sample_id, uint16_t rate, uint16_t offset);
void modplayerTrigger(uint8_t ch, uint8_t sample_id, uint16_t rate);
void modplayerUntrigger(uint8_t ch);
void modplayerResetChannelState(t_modplayerChannelState* modplayerChannelState);
void modplayerResetFx(t_modplayerChannelState* channelState);
