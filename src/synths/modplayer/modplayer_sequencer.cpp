// Sequencer: rows, ticks and per-tick effects, handed to the Paula channels.
#include "synths/modplayer/modplayer.h"

namespace {

constexpr uint32_t kPatternSize = 1024;
constexpr uint32_t kRowSize = 16;
constexpr uint8_t kNoSample = 255;
constexpr uint8_t kOrderEntries = 128;
constexpr int16_t kSlideLimitLo = 113;
constexpr int16_t kSlideLimitHi = 856;

// Positions without an order entry play from the start.
uint8_t wrapSongpos(uint32_t songpos) { return songpos < kOrderEntries ? (uint8_t)songpos : 0; }

int8_t volumeSlideOf(uint8_t x, uint8_t y) { return x != 0 ? (int8_t)x : (int8_t)-y; }

}  // namespace

void modplayerTick() {
    t_modplayerInstance& mp = modplayerInstance;
    if (mp.tick == 0) {
        modplayerProcessRow();
        modplayerNextRow();
    }
    modplayerProcessFrame();
    mp.tick++;
    if (mp.tick >= mp.speed) mp.tick = 0;
}

void modplayerNextRow() {
    t_modplayerInstance& mp = modplayerInstance;
    mp.activerow++;
    if (mp.activerow >= 64) {
        mp.activerow = 0;
        mp.songpos = wrapSongpos(mp.songpos + 1u);
        if (mp.songpos >= mp.songinfo.numsongpos) mp.songpos = 0;
    }
}

void modplayerProcessRow() {
    t_modplayerInstance& mp = modplayerInstance;
    mp.songpos = wrapSongpos(mp.songpos);
    // All channels read the row current at its start, whatever 0xB or 0xD do to the position.
    const uint32_t row = mp.songinfo.offset_patterns + kPatternSize * mp.songinfo.patterntable[mp.songpos] +
                         kRowSize * mp.activerow;
    for (uint8_t c = 0; c < mp.songinfo.numchannels; c++) {
        const uint32_t cell = row + 4u * c;
        const uint8_t b1 = modplayerImageByte(cell), b2 = modplayerImageByte(cell + 1), b3 = modplayerImageByte(cell + 2),
                      b4 = modplayerImageByte(cell + 3);
        uint8_t sample_id = (uint8_t)((b1 & 0xF0) | (b3 >> 4));
        if (sample_id > 31) sample_id = 0;  // no such header: no sample number
        const uint16_t rate = (uint16_t)(((b1 & 0x0F) << 8) | b2);
        const uint8_t effectid = b3 & 0x0F;
        const uint8_t effectdata = b4;
        const uint8_t x = effectdata >> 4, y = effectdata & 0x0F;
        const bool note = sample_id != 0 || rate != 0;
        const uint8_t sample = (uint8_t)(sample_id - 1);
        t_modplayerChannelState* cs = &mp.channelstate[c];

        if (note && effectid == 0x9) {
            modplayerTriggerOffset(c, sample, rate, (uint16_t)(effectdata * 256u));
            continue;
        }
        if (note && effectid != 0x3) modplayerTrigger(c, sample, rate);

        switch (effectid) {
        case 0x0:
            modplayerResetFx(cs);
            cs->arptableindex[1] = x;
            cs->arptableindex[2] = y;
            break;
        case 0x1:
            modplayerResetFx(cs);
            cs->pitch_slide = (int8_t)(uint8_t)(0u - effectdata);
            break;
        case 0x2:
            modplayerResetFx(cs);
            cs->pitch_slide = (int8_t)effectdata;
            break;
        case 0x3:
            if (effectdata != 0 && rate != 0) {
                if (cs->rate_before_fx <= rate) {
                    cs->pitch_slide = (int8_t)effectdata;
                    cs->pitch_slide_limit_hi = (int16_t)rate;
                } else {
                    cs->pitch_slide = (int8_t)(uint8_t)(0u - effectdata);
                    cs->pitch_slide_limit_lo = (int16_t)rate;
                }
            }
            break;
        case 0x4:
            if (effectdata != 0) {
                cs->vibrato_amplitude = y;
                cs->vibrato_frequency = x;
                cs->vibrato_phase = 0;
            }
            break;
        case 0x6:
            cs->arptableindex[1] = 0;
            cs->arptableindex[2] = 0;
            cs->volume_slide = 0;
            cs->pitch_slide = 0;
            cs->volume_slide = volumeSlideOf(x, y);
            break;
        case 0x9:
            modplayerTriggerOffset(c, kNoSample, 0, (uint16_t)(effectdata * 256u));
            break;
        case 0xA:
            modplayerResetFx(cs);
            cs->volume_slide = volumeSlideOf(x, y);
            break;
        case 0xB:
            modplayerResetFx(cs);
            mp.songpos = wrapSongpos(effectdata);
            mp.activerow = 0;
            break;
        case 0xC:
            modplayerResetFx(cs);
            cs->volume = (int8_t)effectdata;
            break;
        case 0xD:
            modplayerResetFx(cs);
            mp.songpos = wrapSongpos(mp.songpos + 1u);
            mp.activerow = 0;
            break;
        case 0xE:
            if (y == 12) modplayerUntrigger(c);
            break;
        case 0xF:
            modplayerResetFx(cs);
            if (effectdata <= 32) mp.speed = effectdata;
            break;
        default:  // 0x5, 0x7, 0x8
            break;
        }
    }
}

void modplayerProcessFrame() {
    t_modplayerInstance& mp = modplayerInstance;
    for (uint8_t c = 0; c < mp.songinfo.numchannels; c++) {
        t_paulaChannel* p = &mp.paulaInstance.paulachannel[c];
        if (!p->playing) continue;
        t_modplayerChannelState* cs = &mp.channelstate[c];
        float rate = (float)cs->rate_before_fx * arptable_reciproc[cs->arptableindex[mp.arpindex]];
        if (cs->vibrato_amplitude != 0) {
            uint8_t phase = (uint8_t)(cs->vibrato_phase + cs->vibrato_frequency);
            if (phase > 63) phase = (uint8_t)(phase - 64);
            cs->vibrato_phase = phase;
            rate = rate * vibratotable[cs->vibrato_amplitude][phase];
        }
        p->finalrate = rate;
        p->finalrate_reciproc = 1.0f / rate;
        if (mp.tick != 0) {
            if (cs->pitch_slide != 0) {
                int32_t r = (int32_t)cs->rate_before_fx + cs->pitch_slide;
                if (r > cs->pitch_slide_limit_hi) {
                    r = cs->pitch_slide_limit_hi;
                } else if (r < cs->pitch_slide_limit_lo) {
                    r = cs->pitch_slide_limit_lo;
                }
                cs->rate_before_fx = (uint16_t)r;
            }
            if (cs->volume_slide != 0) {
                int8_t v = (int8_t)(uint8_t)(cs->volume + cs->volume_slide);
                if (v < 0) v = 0;
                if (v > 64) v = 64;
                cs->volume = v;
            }
        }
        p->volume = cs->volume;
    }
    mp.arpindex++;
    if (mp.arpindex > 2) mp.arpindex = 0;
}

void modplayerTriggerOffset(uint8_t ch, uint8_t sample_id, uint16_t rate, uint16_t offset) {
    t_modplayerInstance& mp = modplayerInstance;
    t_modplayerChannelState* cs = &mp.channelstate[ch];
    modplayerResetChannelState(cs);
    if (sample_id < 31) cs->sample_id = sample_id;  // 255 (or no such header): keep the sample
    const t_modplayerSampleHeader& sh = mp.sampleheader[cs->sample_id];
    if (rate != 0) cs->triggered_rate = (uint16_t)(int32_t)((float)rate * finetune[sh.finetune & 15]);
    cs->volume = (int8_t)sh.volume;
    cs->rate_before_fx = cs->triggered_rate;

    t_paulaChannel* p = &mp.paulaInstance.paulachannel[ch];
    p->addr = mp.songinfo.offset_samples + sh.data_offset;
    p->length = sh.length;
    p->loop_end = sh.loop_end;
    p->loop_length = sh.loop_length;
    p->loop_enable = sh.loop;
    p->position = (float)offset;
    p->finalrate = (float)cs->triggered_rate;
    if (cs->triggered_rate != 0) {
        p->finalrate_reciproc = 1.0f / p->finalrate;
        p->playing = 1;
    } else {
        // Never had a period: nothing to step at, so the channel stays silent.
        p->finalrate_reciproc = 0.0f;
        p->playing = 0;
    }
}

void modplayerTrigger(uint8_t ch, uint8_t sample_id, uint16_t rate) { modplayerTriggerOffset(ch, sample_id, rate, 0); }

void modplayerUntrigger(uint8_t ch) {
    modplayerResetChannelState(&modplayerInstance.channelstate[ch]);
    t_paulaChannel* p = &modplayerInstance.paulaInstance.paulachannel[ch];
    p->position = 0.0f;
    p->playing = 0;
}

void modplayerResetChannelState(t_modplayerChannelState* modplayerChannelState) {
    t_modplayerChannelState* cs = modplayerChannelState;
    cs->arptableindex[0] = 0;
    cs->arptableindex[1] = 0;
    cs->arptableindex[2] = 0;
    cs->volume_slide = 0;
    cs->pitch_slide = 0;
    cs->vibrato_amplitude = 0;
    cs->vibrato_frequency = 0;
    cs->vibrato_phase = 0;
    cs->pitch_slide_limit_lo = kSlideLimitLo;
    cs->pitch_slide_limit_hi = kSlideLimitHi;
}

void modplayerResetFx(t_modplayerChannelState* channelState) {
    channelState->arptableindex[1] = 0;
    channelState->arptableindex[2] = 0;
    channelState->volume_slide = 0;
    channelState->pitch_slide = 0;
    channelState->vibrato_amplitude = 0;
}
