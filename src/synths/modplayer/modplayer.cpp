// Module loader: derives offsets, counts and sample values; the image is never copied.
#include "synths/modplayer/modplayer.h"

#include "music/mod/music.h"
#include "synths/modplayer/mod_format.h"

// The one player state: the loader here, the sequencer and the audio render all work on it.
t_modplayerInstance modplayerInstance;

namespace {

uint16_t imageWord(uint32_t offset) {
    // Big-endian: bytes 0x01 and 0x2C give 300, and each byte past the image reads 0.
    return (uint16_t)((modplayerImageByte(offset) << 8) | modplayerImageByte(offset + 1));
}

}  // namespace

void musicInit() {
    modplayerInit();
    modplayerLoadModule(music, sizeof(music));
}

void modplayerInit() { modplayerInstance.samples_rendered_tick = 0; }

// The order matters: sample info sets numsamples, which song info needs for its offsets, and
// offset_samples needs numpatterns from song info.
void modplayerLoadModule(const char* moddata, const uint32_t size) {
    t_modplayerInstance& mp = modplayerInstance;
    mp.moduleData = moddata;
    mp.moduleSize = size;
    modplayerCopySampleinfo();
    modplayerCopySonginfo();
    t_modplayerSongInfo& si = mp.songinfo;
    // Example: a 31-sample image whose highest order entry is 3 has 4 patterns, so its sample data
    // begins at 1084 + 4 * 1024 = 5180.
    si.offset_samples = si.offset_patterns + kModPatternSize * si.numpatterns;
    mp.songpos = 0;
    mp.activerow = 0;
    mp.tick = 0;
    mp.arpindex = 0;
    mp.speed = 6;
}

void modplayerCopySampleinfo() {
    t_modplayerInstance& mp = modplayerInstance;
    const bool mk = modplayerImageByte(kModTag) == 'M' && modplayerImageByte(kModTag + 1) == '.' &&
                    modplayerImageByte(kModTag + 2) == 'K' && modplayerImageByte(kModTag + 3) == '.';
    // Without the tag, the image is read with the 15-sample layout.
    mp.songinfo.numsamples = mk ? 31 : 15;
    mp.songinfo.numchannels = 4;
    uint32_t offset = kModSampleDataStart;
    for (uint8_t i = 0; i < mp.songinfo.numsamples; i++) {
        const uint32_t h = kModSampleHeaders + kModSampleHeaderSize * i;
        t_modplayerSampleHeader& sh = mp.sampleheader[i];
        sh.length = 2u * imageWord(h + kModSampleLength);
        sh.finetune = (int8_t)modplayerImageByte(h + kModSampleFinetune);
        sh.volume = modplayerImageByte(h + kModSampleVolume);
        sh.loop_start = 2u * imageWord(h + kModSampleLoopStart);
        sh.loop_length = 2u * imageWord(h + kModSampleLoopLength);
        sh.loop_end = sh.loop_start + sh.loop_length;
        sh.loop = sh.loop_length > 2 ? 1 : 0;
        // Offsets start at 4 and add up: lengths 1000 and 500 put samples 0, 1 and 2 at 4, 1004
        // and 1504.
        sh.data_offset = offset;
        offset += sh.length;
    }
}

void modplayerCopySonginfo() {
    t_modplayerSongInfo& si = modplayerInstance.songinfo;
    si.offset_songheader = kModSampleHeaders + kModSampleHeaderSize * si.numsamples;
    // The song header is at 950 for 31 samples and at 470 for 15, so 15-sample patterns start at
    // 600.
    si.offset_patterns = si.numsamples == 31 ? kModPatterns31 : si.offset_songheader + kModSongHeaderSize;
    // All 128 entries count, not only the first numsongpos; a highest entry of 255 wraps the count
    // to 0.
    si.numpatterns = (uint8_t)(modplayerGetHighestPatternNumber() + 1);
    si.numsongpos = modplayerImageByte(si.offset_songheader + kModSongLength);
    for (uint32_t i = 0; i < kModOrderEntries; i++)
        si.patterntable[i] = modplayerImageByte(si.offset_songheader + kModOrderTable + i);
}

uint8_t modplayerGetHighestPatternNumber() {
    const uint32_t table =
        kModSampleHeaders + kModSampleHeaderSize * modplayerInstance.songinfo.numsamples + kModOrderTable;
    uint8_t highest = 0;
    for (uint32_t i = 0; i < kModOrderEntries; i++) {
        const uint8_t p = modplayerImageByte(table + i);
        if (p > highest) highest = p;
    }
    return highest;
}

// buf must hold 22 bytes, and no terminator is written.
void modplayerGetSampleName(char* buf, uint8_t id) {
    for (uint32_t i = 0; i < kModSampleNameSize; i++)
        buf[i] = (char)modplayerImageByte(kModSampleHeaders + kModSampleHeaderSize * id + i);
}

// buf must hold 20 bytes, and no terminator is written.
void modplayerGetSongName(char* buf) {
    for (uint32_t i = 0; i < kModSongNameSize; i++) buf[i] = (char)modplayerImageByte(i);
}

