// The embedded module: its layout as the loader sees it, and its contents.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <vector>

#include "music/mod/music.h"
#include "synths/modplayer/modplayer.h"

namespace {

const t_modplayerSongInfo& song() { return modplayerInstance.songinfo; }
uint8_t byteAt(uint32_t i) { return (uint8_t)music[i]; }

TEST(Music, LoaderOffsetsAndCounts) {
    modplayerInstance.samples_rendered_tick = 99;
    musicInit();
    EXPECT_EQ(modplayerInstance.samples_rendered_tick, 0);
    EXPECT_EQ(modplayerInstance.moduleData, music);
    // The size counts the array's trailing zero byte, which the file lacks.
    EXPECT_EQ(modplayerInstance.moduleSize, 263117u);
    EXPECT_EQ(song().numsamples, 31);
    EXPECT_EQ(song().offset_songheader, 950u);
    EXPECT_EQ(song().offset_patterns, 1084u);
    EXPECT_EQ(song().numpatterns, 12);
    EXPECT_EQ(song().numsongpos, 15);
    // 1084 + 12·1024 = 13372.
    EXPECT_EQ(song().offset_samples, 13372u);
    EXPECT_EQ(modplayerInstance.sampleheader[0].data_offset, 4u);
    const t_modplayerSampleHeader& last = modplayerInstance.sampleheader[10];
    // Data offsets start at 4, so the end of sample 11 lies 4 bytes past the end of the file,
    // which the sum of all lengths reaches.
    EXPECT_EQ(song().offset_samples + last.data_offset + last.length, 263116u + 4u);
    uint32_t sum = 0;
    for (const t_modplayerSampleHeader& sh : modplayerInstance.sampleheader) sum += sh.length;
    EXPECT_EQ(song().offset_samples + sum, 263116u);
    EXPECT_EQ(sizeof(music), 263117u);
    EXPECT_EQ(music[263116], 0);
    EXPECT_EQ(modplayerInstance.speed, 6);
}

TEST(Music, Header) {
    musicInit();
    EXPECT_EQ(std::memcmp(&music[1080], "M.K.", 4), 0);
    for (int i = 0; i < 20; i++) EXPECT_EQ(music[i], 0) << i;
    const std::vector<uint8_t> order = {7, 0, 1, 2, 3, 3, 5, 5, 4, 6, 8, 10, 10, 10, 11};
    // The highest order entry is 11, which gives the 12 patterns the loader counts.
    for (int i = 0; i < 128; i++) EXPECT_EQ(song().patterntable[i], i < 15 ? order[i] : 0) << i;
    EXPECT_EQ(byteAt(951), 0);  // restart byte

    std::map<int, int> finetunes;
    for (int i = 0; i < 31; i++) {
        SCOPED_TRACE(i + 1);
        const t_modplayerSampleHeader& sh = modplayerInstance.sampleheader[i];
        char name[22];
        modplayerGetSampleName(name, (uint8_t)i);
        if (i < 11) {
            EXPECT_GT(sh.length, 0u);
            EXPECT_NE(name[0], 0);
            EXPECT_EQ(sh.loop, i == 3 ? 1 : 0);
            finetunes[sh.finetune]++;
        } else {
            // Unused headers keep the length 0, volume 64 and one-word loop that the loader
            // reports for them.
            EXPECT_EQ(sh.length, 0u);
            EXPECT_EQ(sh.volume, 64);
            EXPECT_EQ(sh.loop_length, 2u);
            EXPECT_EQ(sh.loop, 0);
        }
    }
    EXPECT_EQ(finetunes.size(), 4u);
    EXPECT_GT(finetunes[14], 5);
    EXPECT_EQ(finetunes[7] + finetunes[9] + finetunes[1] + finetunes[14], 11);
    EXPECT_GT(finetunes[7], 0);
    EXPECT_GT(finetunes[9], 0);
    EXPECT_GT(finetunes[1], 0);
    // The loop lies inside its sample.
    const t_modplayerSampleHeader& bass = modplayerInstance.sampleheader[3];
    EXPECT_LE(bass.loop_end, bass.length);
}

TEST(Music, PatternsKeepToTheirNotesAndCommands) {
    musicInit();
    const std::map<int, std::set<int>> allowed = {
        {0x2, {0x11}}, {0x9, {0x44}}, {0xF, {1, 2, 5, 6, 7, 32, 111}}};
    int arpeggios = 0, lowNotes = 0, notes = 0;
    std::set<int> speeds;
    for (uint32_t p = 0; p < 12; p++) {
        for (uint32_t r = 0; r < 64; r++) {
            for (uint32_t c = 0; c < 4; c++) {
                // Each cell is 4 bytes: the high nibbles of bytes 1 and 3 give the sample, the 12
                // low bits of bytes 1–2 the period, and the low nibble of byte 3 the effect, with
                // byte 4 as its argument.
                const uint32_t at = 1084 + 1024 * p + 16 * r + 4 * c;
                const uint8_t b1 = byteAt(at), b2 = byteAt(at + 1), b3 = byteAt(at + 2), b4 = byteAt(at + 3);
                const int sample = (b1 & 0xF0) | (b3 >> 4);
                const int period = ((b1 & 0x0F) << 8) | b2;
                const int fx = b3 & 0x0F;
                SCOPED_TRACE(testing::Message() << "pattern " << p << " row " << r << " channel " << c);
                EXPECT_EQ(sample != 0, period != 0);
                if (period) {
                    notes++;
                    EXPECT_GE(period, 71);
                    EXPECT_LE(period, 640);
                    EXPECT_LE(sample, 11);
                    if (period < 113) lowNotes++;
                }
                // Effect 0 with a non-zero argument must be 0x0C, effect C keeps its volume within
                // 64, and every other effect must be in the allowed table with a listed argument.
                if (fx == 0x0) {
                    if (b4 != 0) {
                        EXPECT_EQ(b4, 0x0C);
                        arpeggios++;
                    }
                } else if (fx == 0xC) {
                    EXPECT_LE(b4, 64);
                } else {
                    ASSERT_TRUE(allowed.count(fx)) << fx;
                    EXPECT_TRUE(allowed.at(fx).count(b4)) << fx << " " << (int)b4;
                    if (fx == 0xF) speeds.insert(b4);
                }
            }
        }
    }
    EXPECT_EQ(arpeggios, 1);
    EXPECT_GT(lowNotes, 0);
    EXPECT_GT(notes, 500);
    EXPECT_EQ(speeds, (std::set<int>{1, 2, 5, 6, 7, 32, 111}));
}

TEST(Music, ModFileIsTheArrayWithoutItsLastByte) {
    // DEMO_SOURCE_DIR must be set by the build; the array must equal the file byte for byte, apart
    // from its one extra trailing byte.
    std::ifstream in(DEMO_SOURCE_DIR "/data/music/mod/music.mod", std::ios::binary);
    ASSERT_TRUE(in);
    const std::vector<char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(file.size(), 263116u);
    EXPECT_EQ(std::memcmp(file.data(), music, file.size()), 0);
}

}  // namespace
