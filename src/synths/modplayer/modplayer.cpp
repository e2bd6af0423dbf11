// Module loader: derives offsets, counts and sample values; the image is never copied.
#include "synths/modplayer/modplayer.h"

#include "music/mod/music.h"

t_modplayerInstance modplayerInstance;

namespace {

constexpr uint32_t kHeaderSize = 30;
constexpr uint32_t kPatternSize = 1024;
constexpr uint8_t kOrderEntries = 128;

uint16_t imageWord(uint32_t offset) {
    return (uint16_t)((modplayerImageByte(offset) << 8) | modplayerImageByte(offset + 1));
}

}  // namespace

void musicInit() {
    modplayerInit();
    modplayerLoadModule(music, sizeof(music));
}

void modplayerInit() { modplayerInstance.samples_rendered_tick = 0; }

void modplayerLoadModule(const char* moddata, const uint32_t size) {
    t_modplayerInstance& mp = modplayerInstance;
    mp.moduleData = moddata;
    mp.moduleSize = size;
    modplayerCopySampleinfo();
    modplayerCopySonginfo();
    t_modplayerSongInfo& si = mp.songinfo;
    si.offset_samples = si.offset_patterns + kPatternSize * si.numpatterns;
    mp.songpos = 0;
    mp.activerow = 0;
    mp.tick = 0;
    mp.arpindex = 0;
    mp.speed = 6;
}

void modplayerCopySampleinfo() {
    t_modplayerInstance& mp = modplayerInstance;
    const bool mk = modplayerImageByte(1080) == 'M' && modplayerImageByte(1081) == '.' && modplayerImageByte(1082) == 'K' &&
                    modplayerImageByte(1083) == '.';
    mp.songinfo.numsamples = mk ? 31 : 15;
    mp.songinfo.numchannels = 4;
    uint32_t offset = 4;
    for (uint8_t i = 0; i < mp.songinfo.numsamples; i++) {
        const uint32_t h = 20 + kHeaderSize * i;
        t_modplayerSampleHeader& sh = mp.sampleheader[i];
        sh.length = 2u * imageWord(h + 22);
        sh.finetune = (int8_t)modplayerImageByte(h + 24);
        sh.volume = modplayerImageByte(h + 25);
        sh.loop_start = 2u * imageWord(h + 26);
        sh.loop_length = 2u * imageWord(h + 28);
        sh.loop_end = sh.loop_start + sh.loop_length;
        sh.loop = sh.loop_length > 2 ? 1 : 0;
        sh.data_offset = offset;
        offset += sh.length;
    }
}

void modplayerCopySonginfo() {
    t_modplayerSongInfo& si = modplayerInstance.songinfo;
    si.offset_songheader = 20 + kHeaderSize * si.numsamples;
    si.offset_patterns = si.numsamples == 31 ? 1084 : si.offset_songheader + 130;
    si.numpatterns = (uint8_t)(modplayerGetHighestPatternNumber() + 1);
    si.numsongpos = modplayerImageByte(si.offset_songheader);
    for (uint32_t i = 0; i < kOrderEntries; i++) si.patterntable[i] = modplayerImageByte(si.offset_songheader + 2 + i);
}

uint8_t modplayerGetHighestPatternNumber() {
    const uint32_t table = 22 + kHeaderSize * modplayerInstance.songinfo.numsamples;
    uint8_t highest = 0;
    for (uint32_t i = 0; i < kOrderEntries; i++) {
        const uint8_t p = modplayerImageByte(table + i);
        if (p > highest) highest = p;
    }
    return highest;
}

void modplayerGetSampleName(char* buf, uint8_t id) {
    for (uint32_t i = 0; i < 22; i++) buf[i] = (char)modplayerImageByte(20 + kHeaderSize * id + i);
}

void modplayerGetSongName(char* buf) {
    for (uint32_t i = 0; i < 20; i++) buf[i] = (char)modplayerImageByte(i);
}

