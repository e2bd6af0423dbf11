// Sequencer: rows, ticks and per-tick effects, handed to the Paula channels.
#include "synths/modplayer/mod_format.h"
#include "synths/modplayer/modplayer.h"

namespace {

// Passed as the sample number to mean keep the channel's current sample, since
// modplayerTriggerOffset takes only numbers below 31.
constexpr uint8_t kNoSample = 255;
// These are the default period bounds for the slides; modplayerResetChannelState restores both,
// and tonePortamento narrows one side.
constexpr int16_t kSlideLimitLo = 113;
constexpr int16_t kSlideLimitHi = 856;

// Positions without an order entry play from the start.
uint8_t wrapSongpos(uint32_t songpos) { return songpos < kModOrderEntries ? (uint8_t)songpos : 0; }

// x slides up and wins over y: 0x30 gives +3, 0x05 gives -5, and 0x35 gives +3.
int8_t volumeSlideOf(uint8_t x, uint8_t y) { return x != 0 ? (int8_t)x : (int8_t)-y; }

// One cell of a row: sample number, period and command.
struct Cell {
    uint8_t sample_id;  // counted from 1, 0 = none
    uint16_t rate;      // 0 = none
    uint8_t effectid;
    uint8_t effectdata;
    uint8_t x() const { return effectdata >> 4; }
    uint8_t y() const { return effectdata & 0x0F; }
};

Cell readCell(uint32_t offset) {
    const uint8_t b1 = modplayerImageByte(offset), b2 = modplayerImageByte(offset + 1),
                  b3 = modplayerImageByte(offset + 2), b4 = modplayerImageByte(offset + 3);
    Cell cell;
    // Example: bytes 10 D6 3C 20 give sample 0x13 = 19, period 0xD6 = 214, command 0xC and
    // parameter 0x20.
    cell.sample_id = (uint8_t)((b1 & 0xF0) | (b3 >> 4));
    if (cell.sample_id > 31) cell.sample_id = 0;  // no such header: no sample number
    cell.rate = (uint16_t)(((b1 & 0x0F) << 8) | b2);
    cell.effectid = b3 & 0x0F;
    cell.effectdata = b4;
    return cell;
}

// The commands, one function each, named as the trackers name them. Slides move the
// period: a negative slide raises the pitch.

void arpeggio(t_modplayerChannelState* cs, const Cell& cell) {  // 0x0
    modplayerResetFx(cs);
    cs->arptableindex[1] = cell.x();
    cs->arptableindex[2] = cell.y();
}

void portamentoUp(t_modplayerChannelState* cs, const Cell& cell) {  // 0x1
    modplayerResetFx(cs);
    // Negated through uint8_t: a parameter of 3 becomes -3, lowering the period by 3 on each
    // non-zero tick.
    cs->pitch_slide = (int8_t)(uint8_t)(0u - cell.effectdata);
}

void portamentoDown(t_modplayerChannelState* cs, const Cell& cell) {  // 0x2
    modplayerResetFx(cs);
    cs->pitch_slide = (int8_t)cell.effectdata;
}

// Slides towards the cell's period, which becomes the limit on that side.
void tonePortamento(t_modplayerChannelState* cs, const Cell& cell) {  // 0x3
    // Without a parameter or a target, the slide set before goes on; the effect state is not reset
    // here, and processRow does not retrigger the note.
    if (cell.effectdata == 0 || cell.rate == 0) return;
    // Example: at 428 heading for 214 with parameter 4, the slide is -4 and the low limit is 214,
    // so the period stops at 214.
    if (cs->rate_before_fx <= cell.rate) {
        cs->pitch_slide = (int8_t)cell.effectdata;
        cs->pitch_slide_limit_hi = (int16_t)cell.rate;
    } else {
        cs->pitch_slide = (int8_t)(uint8_t)(0u - cell.effectdata);
        cs->pitch_slide_limit_lo = (int16_t)cell.rate;
    }
}

void vibrato(t_modplayerChannelState* cs, const Cell& cell) {  // 0x4
    // A zero parameter keeps the running vibrato; otherwise y is the depth, x is the speed, and
    // the phase starts over.
    if (cell.effectdata == 0) return;
    cs->vibrato_amplitude = cell.y();
    cs->vibrato_frequency = cell.x();
    cs->vibrato_phase = 0;
}

// The vibrato goes on; everything else gives way to the volume slide.
void vibratoVolumeSlide(t_modplayerChannelState* cs, const Cell& cell) {  // 0x6
    // Unlike modplayerResetFx, this leaves vibrato_amplitude alone, which is what lets the vibrato
    // continue.
    cs->arptableindex[1] = 0;
    cs->arptableindex[2] = 0;
    cs->pitch_slide = 0;
    cs->volume_slide = volumeSlideOf(cell.x(), cell.y());
}

// Without a note: the channel's sample again, from the offset, at its last period.
void sampleOffset(uint8_t ch, const Cell& cell) {  // 0x9
    // Each parameter step is 256 bytes, so 0x10 starts 4096 bytes in.
    modplayerTriggerOffset(ch, kNoSample, 0, (uint16_t)(cell.effectdata * 256u));
}

void volumeSlide(t_modplayerChannelState* cs, const Cell& cell) {  // 0xA
    modplayerResetFx(cs);
    cs->volume_slide = volumeSlideOf(cell.x(), cell.y());
}

void positionJump(t_modplayerChannelState* cs, const Cell& cell) {  // 0xB
    modplayerResetFx(cs);
    // Parameters of 128 and above lead to position 0.
    modplayerInstance.songpos = wrapSongpos(cell.effectdata);
    modplayerInstance.activerow = 0;
}

void setVolume(t_modplayerChannelState* cs, const Cell& cell) {  // 0xC
    modplayerResetFx(cs);
    cs->volume = (int8_t)cell.effectdata;
}

// The parameter is ignored: the next position from its start.
void patternBreak(t_modplayerChannelState* cs) {  // 0xD
    modplayerResetFx(cs);
    modplayerInstance.songpos = wrapSongpos(modplayerInstance.songpos + 1u);
    modplayerInstance.activerow = 0;
}

// Of the extended commands only the cut (y = 12) acts, whatever x is.
void noteCut(uint8_t ch, const Cell& cell) {  // 0xE
    if (cell.y() == 12) modplayerUntrigger(ch);
}

// Values above 32 are ignored.
void setSpeed(t_modplayerChannelState* cs, const Cell& cell) {  // 0xF
    modplayerResetFx(cs);
    // A speed of 0 is accepted and then acts like 1: modplayerTick resets tick to 0 after every
    // tick, so every tick reads a row.
    if (cell.effectdata <= 32) modplayerInstance.speed = cell.effectdata;
}

}  // namespace

// With speed 6 a row lasts 6 ticks; while those ticks run, the row index already points to the
// next row.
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
    // After row 63 the next order position follows; running past numsongpos, or a song length of
    // 0, returns to position 0.
    if (mp.activerow >= kModRowsPerPattern) {
        mp.activerow = 0;
        mp.songpos = wrapSongpos(mp.songpos + 1u);
        if (mp.songpos >= mp.songinfo.numsongpos) mp.songpos = 0;
    }
}

void modplayerProcessRow() {
    t_modplayerInstance& mp = modplayerInstance;
    mp.songpos = wrapSongpos(mp.songpos);
    // All channels read the row current at its start, whatever 0xB or 0xD do to the position.
    const uint32_t row = mp.songinfo.offset_patterns + kModPatternSize * mp.songinfo.patterntable[mp.songpos] +
                         kModRowSize * mp.activerow;
    for (uint8_t c = 0; c < mp.songinfo.numchannels; c++) {
        const Cell cell = readCell(row + kModCellSize * c);
        const bool note = cell.sample_id != 0 || cell.rate != 0;
        // With no sample number this wraps to 255, which modplayerTriggerOffset takes to mean keep
        // the current sample.
        const uint8_t sample = (uint8_t)(cell.sample_id - 1);
        t_modplayerChannelState* cs = &mp.channelstate[c];

        // A note with 0x9 starts at the offset and skips the command switch; without a note,
        // sampleOffset below retriggers the current sample.
        if (note && cell.effectid == 0x9) {
            modplayerTriggerOffset(c, sample, cell.rate, (uint16_t)(cell.effectdata * 256u));
            continue;
        }
        // 0x3 does not retrigger, so its slide starts from the playing period; the trigger comes
        // before the command so that the command's settings survive the trigger's reset.
        if (note && cell.effectid != 0x3) modplayerTrigger(c, sample, cell.rate);

        switch (cell.effectid) {
        case 0x0: arpeggio(cs, cell); break;
        case 0x1: portamentoUp(cs, cell); break;
        case 0x2: portamentoDown(cs, cell); break;
        case 0x3: tonePortamento(cs, cell); break;
        case 0x4: vibrato(cs, cell); break;
        case 0x6: vibratoVolumeSlide(cs, cell); break;
        case 0x9: sampleOffset(c, cell); break;
        case 0xA: volumeSlide(cs, cell); break;
        case 0xB: positionJump(cs, cell); break;
        case 0xC: setVolume(cs, cell); break;
        case 0xD: patternBreak(cs); break;
        case 0xE: noteCut(c, cell); break;
        case 0xF: setSpeed(cs, cell); break;
        default: break;  // 0x5, 0x7, 0x8: nothing
        }
    }
}

void modplayerProcessFrame() {
    t_modplayerInstance& mp = modplayerInstance;
    for (uint8_t c = 0; c < mp.songinfo.numchannels; c++) {
        t_paulaChannel* p = &mp.paulaInstance.paulachannel[c];
        if (!p->playing) continue;
        t_modplayerChannelState* cs = &mp.channelstate[c];
        // arpindex steps through 0, 1 and 2 once per tick for all channels; entry 0 stays 0, so
        // every third tick uses arptable_reciproc[0].
        float rate = (float)cs->rate_before_fx * arptable_reciproc[cs->arptableindex[mp.arpindex]];
        if (cs->vibrato_amplitude != 0) {
            uint8_t phase = (uint8_t)(cs->vibrato_phase + cs->vibrato_frequency);
            // phase + frequency is at most 63 + 15 = 78, so one subtraction brings it back into
            // range: 60 + 10 gives 6.
            if (phase > 63) phase = (uint8_t)(phase - 64);
            cs->vibrato_phase = phase;
            rate = rate * vibratotable[cs->vibrato_amplitude][phase];
        }
        p->finalrate = rate;
        p->finalrate_reciproc = 1.0f / rate;
        // Slides run on every tick except tick 0 and come after finalrate is set, so a slid period
        // is heard from the next tick on.
        if (mp.tick != 0) {
            if (cs->pitch_slide != 0) {
                // Example: 428 with slide -3 gives 425; a result outside the limits is held at the
                // limit.
                int32_t r = (int32_t)cs->rate_before_fx + cs->pitch_slide;
                if (r > cs->pitch_slide_limit_hi) {
                    r = cs->pitch_slide_limit_hi;
                } else if (r < cs->pitch_slide_limit_lo) {
                    r = cs->pitch_slide_limit_lo;
                }
                cs->rate_before_fx = (uint16_t)r;
            }
            if (cs->volume_slide != 0) {
                // Summed in int and wrapped through uint8_t: 60 + 8 gives 68, held at 64, and 2 -
                // 5 gives -3, held at 0.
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
    // Only a non-zero period is retuned: the finetune factor comes from the low 4 bits and the
    // product is truncated; with period 0 the last period stays.
    if (rate != 0) cs->triggered_rate = (uint16_t)(int32_t)((float)rate * finetune[sh.finetune & 15]);
    // Every trigger resets the volume to the sample's own, so a 0xC on the same row must come
    // after it, as processRow orders it.
    cs->volume = (int8_t)sh.volume;
    cs->rate_before_fx = cs->triggered_rate;

    t_paulaChannel* p = &mp.paulaInstance.paulachannel[ch];
    // addr is absolute in the image: the start of the sample data plus this sample's data_offset.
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

// Stops the channel and clears its effects; the sample number, periods and volume stay for a later
// trigger.
void modplayerUntrigger(uint8_t ch) {
    modplayerResetChannelState(&modplayerInstance.channelstate[ch]);
    t_paulaChannel* p = &modplayerInstance.paulaInstance.paulachannel[ch];
    p->position = 0.0f;
    p->playing = 0;
}

// The sample number, periods and volume are left as they are.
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

// Lighter than modplayerResetChannelState: the vibrato speed and phase, arpeggio entry 0 and the
// slide limits are kept.
void modplayerResetFx(t_modplayerChannelState* channelState) {
    channelState->arptableindex[1] = 0;
    channelState->arptableindex[2] = 0;
    channelState->volume_slide = 0;
    channelState->pitch_slide = 0;
    channelState->vibrato_amplitude = 0;
}
