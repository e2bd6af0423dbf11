// The loader on small images.
#include <gtest/gtest.h>

#include <cstring>

#include "mod_image.h"
#include "synths/modplayer/modplayer.h"

namespace {

const t_modplayerSongInfo& song() { return modplayerInstance.songinfo; }

// Without a known tag, the 20-byte title and 15 headers of 30 bytes put the song length at 470,
// the 128-entry order table at 472 and the patterns at 600; the highest entry of 3 gives 4
// patterns of 1024 bytes.
TEST(Loader, AnyOtherTagReadsFifteenSamples) {
    for (const char* tag : {"M.K!", "N.K.", "M,K.", "M.L.", "4CHN", "M!K!"}) {
        SCOPED_TRACE(tag);
        ModImage img;
        std::memcpy(&img.bytes[1080], tag, 4);
        img.bytes[470] = 9;        // song length of the 15-sample layout
        img.bytes[472] = 2;        // its first order entry
        img.bytes[472 + 127] = 3;  // its last
        modplayerLoadModule(img.data(), img.size());
        EXPECT_EQ(song().numsamples, 15);
        EXPECT_EQ(song().offset_songheader, 470u);
        EXPECT_EQ(song().offset_patterns, 600u);
        EXPECT_EQ(song().numsongpos, 9);
        EXPECT_EQ(song().patterntable[0], 2);
        EXPECT_EQ(song().patterntable[127], 3);
        EXPECT_EQ(song().numpatterns, 4);
        EXPECT_EQ(song().offset_samples, 600u + 4 * 1024);
    }
}

TEST(Loader, MkTagReadsThirtyOneSamplesAndResetsThePosition) {
    // With 31 headers, the song length sits at 20 + 31·30 = 950, the tag at 1080 and the patterns
    // at 1084.
    ModImage img(2, 2);
    img.order(0, 1);
    // Playback state is set to other values to show that the load resets it and sets speed to 6.
    modplayerInstance.songpos = 5;
    modplayerInstance.activerow = 9;
    modplayerInstance.tick = 3;
    modplayerInstance.arpindex = 2;
    modplayerInstance.speed = 1;
    modplayerLoadModule(img.data(), img.size());
    EXPECT_EQ(song().numsamples, 31);
    EXPECT_EQ(song().numchannels, 4);
    EXPECT_EQ(song().offset_songheader, 950u);
    EXPECT_EQ(song().offset_patterns, 1084u);
    EXPECT_EQ(song().numsongpos, 2);
    EXPECT_EQ(song().numpatterns, 2);
    EXPECT_EQ(song().offset_samples, 1084u + 2048u);
    EXPECT_EQ(modplayerInstance.moduleData, img.data());
    EXPECT_EQ(modplayerInstance.songpos, 0);
    EXPECT_EQ(modplayerInstance.activerow, 0);
    EXPECT_EQ(modplayerInstance.tick, 0);
    EXPECT_EQ(modplayerInstance.arpindex, 0);
    EXPECT_EQ(modplayerInstance.speed, 6);
}

TEST(Loader, OrderEntryPastTheSongLengthCountsForThePatterns) {
    ModImage img(1, 3);
    // Entry 100 is past a song length of 1, yet all 128 entries count: 20 is the highest, so there
    // are 21 patterns.
    img.order(100, 20);
    modplayerLoadModule(img.data(), img.size());
    EXPECT_EQ(modplayerGetHighestPatternNumber(), 20);
    EXPECT_EQ(song().numpatterns, 21);
    EXPECT_EQ(song().offset_samples, 1084u + 21 * 1024);
}

TEST(Loader, HighestPatternComparesUnsignedBytes) {
    ModImage img;
    // A signed comparison would rank 0x90 below 0x7F.
    img.order(5, 0x90);
    img.order(6, 0x7F);
    modplayerLoadModule(img.data(), img.size());
    EXPECT_EQ(modplayerGetHighestPatternNumber(), 0x90);
    EXPECT_EQ(song().numpatterns, 0x91);
}

TEST(Loader, SampleHeaders) {
    ModImage img;
    // Lengths and loops are in words: 100 words become 200 bytes, loop start 10 becomes 20, loop
    // length 1 becomes 2, and the end is 20 + 2 = 22.
    img.sample(0, 100, 14, 64, 10, 1);   // loop of one word: no loop
    img.sample(1, 0, 7, 30);             // empty sample
    img.sample(2, 50, 0x1F, 200, 5, 2);  // loop of two words; raw bytes kept
    img.sample(3, 8, 9, 12, 0, 0);
    modplayerLoadModule(img.data(), img.size());
    const t_modplayerSampleHeader* sh = modplayerInstance.sampleheader;
    EXPECT_EQ(sh[0].length, 200u);
    EXPECT_EQ(sh[0].finetune, 14);
    EXPECT_EQ(sh[0].volume, 64);
    EXPECT_EQ(sh[0].loop, 0);
    EXPECT_EQ(sh[0].loop_start, 20u);
    EXPECT_EQ(sh[0].loop_length, 2u);
    EXPECT_EQ(sh[0].loop_end, 22u);
    // Sample data starts 4 bytes in, and each later offset adds the previous length: 4 + 200 =
    // 204, 204 + 100 = 304, 304 + 16 = 320.
    EXPECT_EQ(sh[0].data_offset, 4u);
    EXPECT_EQ(sh[1].length, 0u);
    EXPECT_EQ(sh[1].data_offset, 204u);
    EXPECT_EQ(sh[2].data_offset, 204u);  // a zero-length sample shares the next one's offset
    EXPECT_EQ(sh[2].finetune, 0x1F);
    EXPECT_EQ(sh[2].volume, 200);
    EXPECT_EQ(sh[2].loop, 1);
    EXPECT_EQ(sh[2].loop_start, 10u);
    EXPECT_EQ(sh[2].loop_length, 4u);
    EXPECT_EQ(sh[2].loop_end, 14u);
    EXPECT_EQ(sh[3].data_offset, 304u);
    EXPECT_EQ(sh[3].loop, 0);
    EXPECT_EQ(sh[3].loop_length, 0u);
    EXPECT_EQ(sh[4].data_offset, 320u);
}

// The copies write exactly 22 and 20 bytes, so the next '#' survives.
TEST(Loader, NamesAreCopiedWithoutTerminator) {
    ModImage img;
    const char title[] = "twenty char title!!!";
    std::memcpy(&img.bytes[0], title, 20);
    img.name(3, "a name of 22 chars....");
    modplayerLoadModule(img.data(), img.size());
    char buf[32];
    std::memset(buf, '#', sizeof(buf));
    modplayerGetSampleName(buf, 3);
    EXPECT_EQ(std::string(buf, 22), "a name of 22 chars....");
    EXPECT_EQ(buf[22], '#');
    std::memset(buf, '#', sizeof(buf));
    modplayerGetSongName(buf);
    EXPECT_EQ(std::string(buf, 20), std::string(title, 20));
    EXPECT_EQ(buf[20], '#');
}

TEST(Loader, ImageShorterThanItsHeaderReadsZeros) {
    // 600 bytes: the tag and most headers lie past the end.
    std::vector<char> img(600, 0);
    // Byte 43 is the low byte of sample 1's length word, so 5 words become 10 bytes.
    img[20 + 22 + 1] = 5;  // sample 1: 5 words
    img[470] = 1;
    modplayerLoadModule(img.data(), (uint32_t)img.size());
    EXPECT_EQ(song().numsamples, 15);
    EXPECT_EQ(modplayerInstance.sampleheader[0].length, 10u);
    // The order table reads as all zeros, so only pattern 0 counts.
    EXPECT_EQ(song().numpatterns, 1);
    char buf[22];
    modplayerGetSampleName(buf, 30);  // header 30 lies past the end
    for (char ch : buf) EXPECT_EQ(ch, 0);
}

TEST(Loader, InitClearsTheTickCounter) {
    modplayerInstance.samples_rendered_tick = 300;
    modplayerInit();
    EXPECT_EQ(modplayerInstance.samples_rendered_tick, 0);
}

}  // namespace
