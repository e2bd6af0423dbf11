// The sequencer: rows, positions, commands and per-tick effects.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "mod_image.h"
#include "synths/modplayer/modplayer.h"

namespace {

// Every test works on the one global player instance through these references, so it sees only
// what modplayerLoadModule and its own ticks leave there.
t_modplayerInstance& mp = modplayerInstance;
t_modplayerChannelState& chan(int c) { return modplayerInstance.channelstate[c]; }
t_paulaChannel& paula(int c) { return modplayerInstance.paulaInstance.paulachannel[c]; }

// One note cell on channel ch. As the tests use it, sample 0 and period 0 mean "no sample" and "no
// period".
struct Cell {
    int ch;
    uint8_t sample;
    uint16_t period;
    uint8_t effect;
    uint8_t param;
};

// Four patterns, order 0 1 2 3 (4 positions), sample 1: finetune 0 volume 40, sample 2:
// finetune 14 volume 50, sample 3: finetune 7 volume 64.
struct Song {
    ModImage img{4, 4};
    Song() {
        for (int p = 0; p < 4; p++) img.order(p, (uint8_t)p);
        // Sample slots count from zero while cells number samples from one, so slot 0 is cell
        // sample 1. The player reports sample_id the same zero-based way: cell sample 2 gives
        // sample_id 1.
        img.sample(0, 1000, 0, 40);
        img.sample(1, 500, 14, 50);
        img.sample(2, 300, 7, 64);
    }
    // Returns the song so rows can be chained. It only writes the image, so every row, order and
    // sample call must come before load().
    Song& row(int pattern, int row, std::vector<Cell> cells) {
        for (const Cell& c : cells) img.cell(pattern, row, c.ch, c.sample, c.period, c.effect, c.param);
        return *this;
    }
    void load() {
        // The appended bytes hold the data of all three samples. The tests treat the sample
        // lengths as two-byte words: 2 × (1000 + 500 + 300) = 3600.
        img.append(std::vector<int8_t>(3600, 1));
        modplayerLoadModule(img.data(), img.size());
    }
};

// A row is read on tick 0 of its row. At the speed the tests assume, ticks(6) moves on by exactly
// one row.
void ticks(int n) {
    for (int i = 0; i < n; i++) modplayerTick();
}

// ---- positions ----

struct JumpCase {
    std::string name;
    std::vector<Cell> row0;  // cells of pattern 0 row 0
    uint8_t startPos;        // song position the row is played at
    uint8_t songpos;         // position after the row
};

// Each case writes the same row to pattern 0 and to pattern 3. A start at position 3 finds it in
// pattern 3, and a start at 127 finds it in pattern 0. Commands act in channel order: 0xB then 0xD
// sets 2 and then steps to 3, while 0xD then 0xB steps to 1 and then sets 1. Each 0xD steps once.
// activerow 1 means the target's row 0 is skipped.
TEST(Sequencer, JumpsActInChannelOrderAndSkipRowZero) {
    const std::vector<JumpCase> cases = {
        {"0xB", {{0, 0, 0, 0xB, 2}}, 0, 2},
        {"0xD ignores its parameter", {{0, 0, 0, 0xD, 0x33}}, 0, 1},
        {"0xB then 0xD", {{0, 0, 0, 0xB, 2}, {1, 0, 0, 0xD, 0}}, 0, 3},
        {"0xD then 0xB", {{0, 0, 0, 0xD, 0}, {1, 0, 0, 0xB, 1}}, 0, 1},
        {"two 0xD", {{0, 0, 0, 0xD, 0}, {3, 0, 0, 0xD, 0}}, 0, 2},
        {"0xB past the song length", {{0, 0, 0, 0xB, 100}}, 0, 100},
        {"0xB to 128 and above wraps", {{0, 0, 0, 0xB, 200}}, 0, 0},
        {"0xB to 127", {{0, 0, 0, 0xB, 127}}, 0, 127},
        {"0xD at position 127 wraps", {{0, 0, 0, 0xD, 0}}, 127, 0},
        {"0xD at the last position is not wrapped", {{0, 0, 0, 0xD, 0}}, 3, 4},
    };
    for (const JumpCase& jc : cases) {
        SCOPED_TRACE(jc.name);
        Song s;
        s.row(0, 0, jc.row0);
        s.row(3, 0, jc.row0);
        s.load();
        mp.songpos = jc.startPos;  // order entries past 3 are 0: pattern 0
        ticks(1);
        EXPECT_EQ(mp.songpos, jc.songpos);
        EXPECT_EQ(mp.activerow, 1);
    }
}

// Channel 0 jumps to position 2 on the same row where channel 1 triggers sample 2. Channel 1 must
// take the cell of the row already begun, not the target's skipped row 0.
TEST(Sequencer, AllChannelsReadTheRowCurrentAtItsStart) {
    Song s;
    s.row(0, 0, {{0, 0, 0, 0xB, 2}, {1, 2, 300, 0, 0}});
    s.row(2, 0, {{1, 3, 200, 0, 0}});  // row 0 of the target: skipped
    s.row(2, 1, {{2, 1, 400, 0, 0}});
    s.load();
    ticks(1);
    EXPECT_EQ(paula(1).playing, 1);
    EXPECT_EQ(chan(1).sample_id, 1);  // from the row that began, not the jump target
    ticks(6);                         // next row: row 1 of position 2
    EXPECT_EQ(chan(1).sample_id, 1);
    EXPECT_EQ(paula(2).playing, 1);
    EXPECT_EQ(chan(2).triggered_rate, 400);
}

// Position 10 lies past the four-entry song, yet its order entry, pattern 2, is played. Row 5 is
// read on the 31st tick, and its sample 3 with finetune 7 gives 250 × 0.950714, truncated to 237.
TEST(Sequencer, PositionPastTheSongLengthPlaysItsEntryThenWraps) {
    Song s;
    s.img.order(10, 2);
    s.row(0, 0, {{0, 0, 0, 0xB, 10}});
    s.row(2, 5, {{3, 3, 250, 0, 0}});
    s.load();
    ticks(1);
    ticks(6 * 5);  // rows 1..5 of position 10 (pattern 2)
    EXPECT_EQ(chan(3).triggered_rate, (uint16_t)(250 * finetune[7]));
    // Forcing the last row with tick 0 makes the next tick read row 63 and then leave the pattern.
    // Leaving position 10 wraps to position 0.
    mp.activerow = 63;
    mp.tick = 0;
    ticks(1);
    EXPECT_EQ(mp.songpos, 0);
    EXPECT_EQ(mp.activerow, 0);
}

// Leaving the last position (3) loops to 0, while leaving position 2 only steps to 3.
TEST(Sequencer, SongLoopsAfterTheLastPosition) {
    Song s;
    s.load();
    mp.songpos = 3;
    mp.activerow = 63;
    ticks(1);
    EXPECT_EQ(mp.songpos, 0);
    EXPECT_EQ(mp.activerow, 0);
    mp.songpos = 2;
    mp.activerow = 63;
    // The earlier tick left tick at 1, so it is reset here to make the next tick a row tick again.
    mp.tick = 0;
    ticks(1);
    EXPECT_EQ(mp.songpos, 3);
}

// ---- speed ----

TEST(Sequencer, SpeedCommand) {
    // Parameters from 0 to 32 are taken as the speed itself. From 33 up the speed becomes 6, as
    // the 33, 111 and 255 cases show.
    struct {
        uint8_t param;
        uint8_t speed;
    } cases[] = {{0, 0}, {1, 1}, {7, 7}, {32, 32}, {33, 6}, {111, 6}, {255, 6}};
    for (auto c : cases) {
        SCOPED_TRACE(c.param);
        Song s;
        s.row(0, 0, {{2, 0, 0, 0xF, c.param}});
        s.load();
        ticks(1);
        EXPECT_EQ(mp.speed, c.speed);
    }
}

// At speed 0 each tick reads a new row, so four ticks reach row 4 with tick back at 0. The 0x2
// slides on rows 1 to 3 only ever meet tick 0, so the rate stays at 400.
TEST(Sequencer, SpeedZeroProcessesARowEveryTickAndSlidesNeverAct) {
    Song s;
    s.row(0, 0, {{0, 1, 400, 0xF, 0}});
    for (int r = 1; r < 4; r++) s.row(0, r, {{0, 0, 0, 0x2, 4}});
    s.load();
    ticks(4);
    EXPECT_EQ(mp.activerow, 4);
    EXPECT_EQ(mp.tick, 0);
    EXPECT_EQ(chan(0).rate_before_fx, 400);
}

// 0x2 with parameter 4 adds 4 on each tick but tick 0. Speed 1 gives 400 + 0 and speed 6 gives 400
// + 4 × 5 = 420.
TEST(Sequencer, SlideActsOnEveryTickButTickZero) {
    for (uint8_t speed : {1, 6}) {
        SCOPED_TRACE(speed);
        Song s;
        s.row(0, 0, {{0, 1, 400, 0x2, 4}, {1, 0, 0, 0xF, speed}});
        s.load();
        ticks(speed);
        EXPECT_EQ(chan(0).rate_before_fx, 400 + 4 * (speed - 1));
    }
}

// ---- notes ----

TEST(Sequencer, NoteTriggersWithFinetuneAndSampleVolume) {
    Song s;
    s.row(0, 0, {{1, 2, 428, 0, 0}});
    s.load();
    ticks(1);
    EXPECT_EQ(chan(1).sample_id, 1);
    EXPECT_EQ(chan(1).triggered_rate, 434);  // 428 x 1.0145453, truncated
    EXPECT_EQ(chan(1).rate_before_fx, 434);
    EXPECT_EQ(chan(1).volume, 50);
    EXPECT_EQ(paula(1).volume, 50);
    EXPECT_EQ(paula(1).playing, 1);
    // Sample 2's data starts after sample 1's 2000 bytes within the appended block.
    EXPECT_EQ(paula(1).addr, s.img.size() - 3600 + 4 + 2000);
    // 1000 bytes for sample 2's 500 words.
    EXPECT_EQ(paula(1).length, 1000u);
    EXPECT_FLOAT_EQ(paula(1).finalrate, 434.0f);
    EXPECT_FLOAT_EQ(paula(1).finalrate_reciproc, 1.0f / 434.0f);
    EXPECT_EQ(paula(1).position, 0.0f);
}

// Row 0's 0xC 20 replaces sample 1's volume of 40.
TEST(Sequencer, SampleOnlyAndPeriodOnlyCells) {
    Song s;
    s.row(0, 0, {{0, 1, 400, 0xC, 20}});
    // Row 1 switches to sample 2 with no period. The rate stays at 400, without sample 2's
    // finetune applied.
    s.row(0, 1, {{0, 2, 0, 0, 0}});    // sample only: last triggered rate, sample's volume
    // Row 2 has a period only. It applies the current sample's finetune 14: 300 × 1.0145453 =
    // 304.36, truncated to 304.
    s.row(0, 2, {{0, 0, 300, 0, 0}});  // period only: current sample, its finetune
    s.load();
    ticks(1);
    EXPECT_EQ(chan(0).volume, 20);
    ticks(6);
    EXPECT_EQ(chan(0).sample_id, 1);
    EXPECT_EQ(chan(0).triggered_rate, 400);
    EXPECT_EQ(chan(0).volume, 50);
    paula(0).position = 77.0f;
    ticks(6);
    EXPECT_EQ(chan(0).sample_id, 1);
    EXPECT_EQ(chan(0).triggered_rate, (uint16_t)(300 * 1.0145453f));
    EXPECT_EQ(paula(0).position, 0.0f);  // restarted
}

// A sample number above 31 is treated as no sample. With no period as well, row 1 is no note, so
// only its 0xC volume acts.
TEST(Sequencer, SampleNumberAboveThirtyOneCountsAsNone) {
    Song s;
    s.row(0, 0, {{0, 1, 400, 0, 0}});
    s.row(0, 1, {{0, 0x40, 0, 0xC, 10}});   // not a note: only the volume
    // With period 300, the cell is a period-only note on sample 1 (finetune 0). It gives rate 300
    // and resets the volume to that sample's 40.
    s.row(0, 2, {{0, 0xF0, 300, 0, 0}});    // a period-only note on the current sample
    s.load();
    ticks(1);
    paula(0).position = 99.0f;
    ticks(6);
    EXPECT_EQ(paula(0).position, 99.0f);  // not restarted
    EXPECT_EQ(chan(0).volume, 10);
    ticks(6);
    EXPECT_EQ(chan(0).sample_id, 0);
    EXPECT_EQ(chan(0).triggered_rate, 300);
    EXPECT_EQ(chan(0).volume, 40);
}

// A channel that has never had a period records the sample but does not start. An offset restart
// with no period stays silent as well.
TEST(Sequencer, NoteOnAChannelWithoutAPeriodStaysSilent) {
    Song s;
    s.row(0, 0, {{2, 3, 0, 0, 0}});      // sample only, never had a period
    s.row(0, 1, {{3, 0, 0, 0x9, 1}});    // offset restart without any period
    s.row(0, 2, {{2, 0, 428, 0, 0}});    // a period arrives
    s.load();
    ticks(1);
    EXPECT_EQ(paula(2).playing, 0);
    EXPECT_EQ(chan(2).sample_id, 2);
    ticks(6);
    EXPECT_EQ(paula(3).playing, 0);
    ticks(6);
    EXPECT_EQ(paula(2).playing, 1);
    // Once the period arrives, the recorded sample 3 plays with finetune 7: 428 × 0.950714 =
    // 406.9, truncated to 406.
    EXPECT_EQ(chan(2).triggered_rate, (uint16_t)(428 * finetune[7]));
}

// The order entry is rewritten after loading, so position 1 names pattern 200. A full pattern's 64
// × 6 ticks must play nothing and then move on to position 2.
TEST(Sequencer, CellsOfPatternsPastTheImageReadAsEmpty) {
    Song s;
    s.img.order(1, 40);  // pattern 40 lies far past the image
    s.load();
    mp.songinfo.patterntable[1] = 200;
    mp.songpos = 1;
    ticks(64 * 6);
    for (int c = 0; c < 4; c++) EXPECT_EQ(paula(c).playing, 0);
    EXPECT_EQ(mp.songpos, 2);
}

// Periods below 113 play as given, both on a note (80) and on a note that carries a slide (71).
TEST(Sequencer, PeriodBelow113PlaysAndASlideLiftsIt) {
    Song s;
    s.row(0, 0, {{0, 1, 80, 0, 0}});
    s.row(0, 1, {{1, 1, 71, 0x2, 0x11}});
    s.load();
    ticks(1);
    EXPECT_FLOAT_EQ(paula(0).finalrate, 80.0f);
    ticks(6);
    EXPECT_FLOAT_EQ(paula(1).finalrate, 71.0f);
    ticks(1);
    // The first slide tick gives 71 + 17 = 88, which lies below the lower limit, so the rate is
    // lifted to 113.
    EXPECT_EQ(chan(1).rate_before_fx, 113);  // 71 + 17 lies below the limit
    EXPECT_FLOAT_EQ(paula(1).finalrate, 71.0f);  // heard from the next tick on
    // The next tick outputs 113 and slides on to 113 + 17 = 130.
    ticks(1);
    EXPECT_FLOAT_EQ(paula(1).finalrate, 113.0f);
    EXPECT_EQ(chan(1).rate_before_fx, 130);
}

// The parameter is read as a signed 8-bit value. 0x1 negates it: 0x10 gives -16, and 0x90 gives
// -144, which wraps to 112. 0x2 keeps its sign: 0x90 = 144 wraps to -112.
TEST(Sequencer, SlideParametersAreEightBit) {
    struct {
        uint8_t effect, param;
        int8_t slide;
    } cases[] = {{0x1, 0x10, -16}, {0x1, 0x90, 112}, {0x2, 0x11, 17}, {0x2, 0x90, -112}};
    for (auto c : cases) {
        SCOPED_TRACE(testing::Message() << (int)c.effect << " " << (int)c.param);
        Song s;
        s.row(0, 0, {{0, 1, 400, c.effect, c.param}});
        s.load();
        ticks(1);
        EXPECT_EQ(chan(0).pitch_slide, c.slide);
    }
}

// Five slide ticks: 850 + 20 = 870 is held at 856, and 120 - 20 = 100 is held at 113.
TEST(Sequencer, SlideLimits) {
    Song s;
    s.row(0, 0, {{0, 1, 850, 0x2, 4}, {1, 1, 120, 0x1, 4}});
    s.load();
    ticks(6);
    EXPECT_EQ(chan(0).rate_before_fx, 856);
    EXPECT_EQ(chan(1).rate_before_fx, 113);
}

// Row 1 slides from 400 towards 300 by 16 per tick after tick 0. Row 2 has parameter 0, so it
// keeps the step and reaches 304 and then 300. Row 3 names 500 but has no parameter, so the
// downward slide and its lower limit of 300 remain, and the rate stays at 300.
TEST(Sequencer, TonePortamento) {
    Song s;
    s.row(0, 0, {{0, 1, 400, 0, 0}});
    s.row(0, 1, {{0, 2, 300, 0x3, 0x10}});  // the sample number starts nothing
    s.row(0, 2, {{0, 0, 0, 0x3, 0}});
    s.row(0, 3, {{0, 2, 500, 0x3, 0}});
    s.load();
    ticks(6);
    std::vector<int> seen;
    for (int t = 0; t < 18; t++) {
        ticks(1);
        seen.push_back(chan(0).rate_before_fx);
    }
    const std::vector<int> want = {400, 384, 368, 352, 336, 320, 320, 304, 300, 300, 300, 300,
                                   300, 300, 300, 300, 300, 300};
    EXPECT_EQ(seen, want);
    EXPECT_EQ(chan(0).sample_id, 0);
    EXPECT_EQ(chan(0).pitch_slide_limit_lo, 300);
    EXPECT_EQ(chan(0).pitch_slide_limit_hi, 856);
}

// 300 rises by 8 per tick. After 308, the next step (316) is held at the upper limit of 310.
TEST(Sequencer, TonePortamentoUpwards) {
    Song s;
    s.row(0, 0, {{0, 1, 300, 0, 0}});
    s.row(0, 1, {{0, 0, 310, 0x3, 0x08}});
    s.load();
    ticks(12);
    EXPECT_EQ(chan(0).pitch_slide, 8);
    EXPECT_EQ(chan(0).pitch_slide_limit_hi, 310);
    EXPECT_EQ(chan(0).rate_before_fx, 310);
}

// Either cell lacks a period or a parameter, so the earlier 0x2 slide of 4 goes on for both rows:
// 400 + 20 + 20 = 440. Sample 2 is not started.
TEST(Sequencer, TonePortamentoWithoutPeriodOrParameterKeepsTheSlide) {
    for (Cell c : {Cell{0, 2, 0, 0x3, 0x10}, Cell{0, 2, 300, 0x3, 0}}) {
        Song s;
        s.row(0, 0, {{0, 1, 400, 0x2, 4}});
        s.row(0, 1, {c});
        s.load();
        ticks(6);
        paula(0).position = 50.0f;
        ticks(6);
        EXPECT_EQ(chan(0).pitch_slide, 4);
        EXPECT_EQ(chan(0).rate_before_fx, 440);
        EXPECT_EQ(chan(0).sample_id, 0);
        EXPECT_EQ(paula(0).position, 50.0f);  // not restarted
    }
}

// ---- volume ----

TEST(Sequencer, VolumeCommands) {
    struct {
        uint8_t param;
        int8_t volume;
    } cases[] = {{0, 0}, {64, 64}, {0x50, 80}, {0x90, -112}, {0xFF, -1}};
    for (auto c : cases) {
        SCOPED_TRACE((int)c.param);
        Song s;
        s.row(0, 0, {{0, 1, 400, 0xC, c.param}});
        s.load();
        ticks(1);
        EXPECT_EQ(chan(0).volume, c.volume);
        EXPECT_EQ(paula(0).volume, c.volume);
    }
}

TEST(Sequencer, VolumeSlides) {
    struct {
        std::string name;
        uint8_t startVolume;
        uint8_t effect, param;
        int slideTicks;
        int volume;
    } cases[] = {
        {"up", 40, 0xA, 0x20, 5, 50},        {"down uses y", 40, 0xA, 0x03, 5, 25},
        {"x wins", 40, 0xA, 0x13, 5, 45},    {"limited to 64", 60, 0xA, 0x40, 5, 64},
        {"limited to 0", 5, 0xA, 0x0F, 5, 0}, {"signed wrap", 127, 0xA, 0xF0, 1, 0},
        {"0x6 too", 40, 0x6, 0x02, 5, 30},
    };
    // Seven ticks cover row 0 and tick 0 of row 1, and then slideTicks ticks slide. x adds per
    // tick, y subtracts per tick, and x wins when both are set. In the "signed wrap" case, 127 +
    // 15 wraps below zero and is then lifted to 0.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Song s;
        s.row(0, 0, {{0, 1, 400, 0xC, c.startVolume}});
        s.row(0, 1, {{0, 0, 0, c.effect, c.param}});
        s.load();
        ticks(7 + c.slideTicks);
        EXPECT_EQ(chan(0).volume, c.volume);
        EXPECT_EQ(paula(0).volume, c.volume);
    }
}

// The second tick raises 40 by 3, and Paula hears 43 in that same tick.
TEST(Sequencer, VolumeSlideIsHeardInItsTick) {
    Song s;
    s.row(0, 0, {{0, 1, 400, 0xA, 0x30}});
    s.load();
    ticks(2);
    EXPECT_EQ(paula(0).volume, 43);
}

// ---- cuts and offsets ----

TEST(Sequencer, CutOnlyWithY12) {
    struct {
        uint8_t param;
        bool cut;
    } cases[] = {{0x0C, true}, {0x5C, true}, {0xFC, true}, {0xC5, false}, {0x00, false}};
    for (auto c : cases) {
        SCOPED_TRACE((int)c.param);
        Song s;
        s.row(0, 0, {{0, 1, 400, 0x2, 3}});
        s.row(0, 1, {{0, 0, 0, 0xE, c.param}});
        s.load();
        ticks(7);
        EXPECT_EQ(paula(0).playing, c.cut ? 0 : 1);
        if (c.cut) {
            EXPECT_EQ(paula(0).position, 0.0f);
            EXPECT_EQ(chan(0).pitch_slide_limit_hi, 856);
        }
    }
}

// The offset is the parameter × 256: 0x02 gives 512. A bare 0x9 on row 1 restarts at 3 × 256 = 768
// and keeps the rate.
TEST(Sequencer, SampleOffset) {
    Song s;
    s.row(0, 0, {{0, 1, 400, 0x9, 0x02}});
    s.row(0, 1, {{0, 0, 0, 0x9, 0x03}});
    s.load();
    ticks(1);
    EXPECT_EQ(paula(0).position, 512.0f);
    EXPECT_EQ(paula(0).playing, 1);
    ticks(6);
    EXPECT_EQ(paula(0).position, 768.0f);
    EXPECT_EQ(chan(0).triggered_rate, 400);
}

// ---- arpeggio and vibrato ----

TEST(Sequencer, ArpeggioCyclesWithTheSharedStep) {
    for (uint8_t start = 0; start < 3; start++) {
        SCOPED_TRACE((int)start);
        Song s;
        s.row(0, 0, {{0, 1, 400, 0x0, 0x0C}});
        s.load();
        mp.arpindex = start;
        std::vector<float> rates;
        for (int t = 0; t < 3; t++) {
            ticks(1);
            rates.push_back(paula(0).finalrate);
        }
        const float factor[3] = {1.0f, 1.0f, 0.5f};  // base, x = 0, y = 12
        for (int t = 0; t < 3; t++) EXPECT_FLOAT_EQ(rates[t], 400.0f * factor[(start + t) % 3]);
    }
}

// With 0x47 the factors for x = 4 and y = 7 follow the base rate.
TEST(Sequencer, ArpeggioFactors) {
    Song s;
    s.row(0, 0, {{0, 1, 400, 0x0, 0x47}});
    s.load();
    ticks(1);
    EXPECT_FLOAT_EQ(paula(0).finalrate, 400.0f);
    ticks(1);
    EXPECT_FLOAT_EQ(paula(0).finalrate, 400.0f * 0.794f);
    ticks(1);
    EXPECT_FLOAT_EQ(paula(0).finalrate, 400.0f * 0.667f);
}

// Row 0 slides 400 up by 5 × 5 to 425. Command 0 with parameter 0 on row 1 clears the slide.
TEST(Sequencer, ZeroCommandEndsEffects) {
    Song s;
    s.row(0, 0, {{0, 1, 400, 0x2, 5}});
    s.row(0, 1, {{0, 0, 0, 0x0, 0}});
    s.load();
    ticks(12);
    EXPECT_EQ(chan(0).pitch_slide, 0);
    EXPECT_EQ(chan(0).rate_before_fx, 425);
}

// The phase advances by the frequency on every tick, tick 0 included. Seven ticks end on row 1's
// tick 0 with phase 3, and five more reach 18.
TEST(Sequencer, VibratoMovesItsPhaseFromTheFirstTick) {
    Song s;
    s.row(0, 0, {{0, 1, 400, 0, 0}});
    s.row(0, 1, {{0, 0, 0, 0x4, 0x3F}});  // frequency 3, amplitude 15
    s.load();
    ticks(7);
    EXPECT_EQ(chan(0).vibrato_phase, 3);
    EXPECT_FLOAT_EQ(paula(0).finalrate, 400.0f * vibratotable[15][3]);
    ticks(5);
    EXPECT_EQ(chan(0).vibrato_phase, 18);
    EXPECT_FLOAT_EQ(paula(0).finalrate, 400.0f * vibratotable[15][18]);
}

// Frequency 15: five ticks reach phase 75, which wraps by 64 to 11. 0x6 on row 1 still steps the
// phase, to 90 - 64 = 26. Amplitude 0 on row 2 then returns the rate to the plain 400.
TEST(Sequencer, VibratoPhaseWrapsAndZeroAmplitudeStopsIt) {
    Song s;
    s.row(0, 0, {{0, 1, 400, 0x4, 0xF1}});
    s.row(0, 1, {{0, 0, 0, 0x6, 0x01}});  // 0x6 keeps the vibrato
    s.row(0, 2, {{0, 0, 0, 0x4, 0x20}});  // amplitude 0: off
    s.load();
    ticks(5);
    EXPECT_EQ(chan(0).vibrato_phase, 75 - 64);
    ticks(1);
    EXPECT_EQ(chan(0).vibrato_amplitude, 1);
    EXPECT_EQ(chan(0).vibrato_phase, 90 - 64);
    ticks(7);
    EXPECT_EQ(chan(0).vibrato_amplitude, 0);
    EXPECT_FLOAT_EQ(paula(0).finalrate, 400.0f);
}

// Finetune entry 8 is 2^(8/96) = 1.0594631. Amplitude 0 of the vibrato table multiplies by 1 at
// every phase.
TEST(Sequencer, Tables) {
    EXPECT_FLOAT_EQ(finetune[0], 1.0f);
    EXPECT_FLOAT_EQ(finetune[1], 0.9928057f);
    EXPECT_FLOAT_EQ(finetune[7], 0.950714f);
    EXPECT_FLOAT_EQ(finetune[8], 1.0594631f);
    EXPECT_FLOAT_EQ(finetune[15], 1.0072464f);
    EXPECT_FLOAT_EQ(arptable_reciproc[12], 0.5f);
    EXPECT_FLOAT_EQ(arptable_reciproc[15], 0.42f);
    for (int p = 0; p < 64; p++) EXPECT_FLOAT_EQ(vibratotable[0][p], 1.0f);
    EXPECT_FLOAT_EQ(vibratotable[1][1], 1.0004f);
    EXPECT_FLOAT_EQ(vibratotable[15][16], 1.0556f);
    EXPECT_FLOAT_EQ(vibratotable[15][48], 0.9473f);
}

// 2^(-s/96) in extended precision, rounded once to binary32. The value must lie clear of
// the midpoint between two floats, so that the extended result decides the rounding.
uint32_t nearestBinary32(int s) {
    const long double x = exp2l(-s / 96.0L);
    const float f = (float)x;
    // neighbour is the float on x's far side of f. If x sat near their midpoint, the rounding of
    // the extended value could depend on its last bits, so the check rejects that case.
    const float neighbour = nextafterf(f, x > f ? INFINITY : -INFINITY);
    const long double mid = ((long double)f + neighbour) / 2;
    EXPECT_GT(fabsl(x - mid), 1e-15L * x) << "s = " << s;
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}

// Reads a finetune nibble as signed: 0 to 7 stay, and 8 to 15 become -8 to -1.
int finetuneStep(int n) { return n < 8 ? n : n - 16; }

// The comparison is on the bit patterns, so a difference of one unit in the last place fails.
TEST(Sequencer, FinetuneEntriesAreTheNearestFloats) {
    for (int n = 0; n < 16; n++) {
        uint32_t bits;
        std::memcpy(&bits, &finetune[n], 4);
        EXPECT_EQ(bits, nearestBinary32(finetuneStep(n))) << "entry " << n;
    }
}

// Periods whose product with the factor lies just below a whole number: one unit in the
// last place of the factor moves the truncated period by one.
TEST(Sequencer, TriggeredRateOfPeriodsNearAWholeProduct) {
    // Samples go in slots 0 to 2, and channel c plays cell sample c + 1. The data is 3 × 100 words
    // × 2 = 600 bytes.
    struct {
        uint8_t finetune;
        uint16_t period;
    } cases[] = {{5, 4033}, {11, 2013}, {11, 4026}};
    ModImage img;
    for (int c = 0; c < 3; c++) {
        img.sample(c, 100, cases[c].finetune, 64);
        img.cell(0, 0, c, (uint8_t)(c + 1), cases[c].period, 0, 0);
    }
    img.append(std::vector<int8_t>(600, 1));
    modplayerLoadModule(img.data(), img.size());
    ticks(1);
    for (int c = 0; c < 3; c++) {
        SCOPED_TRACE(cases[c].period);
        const long double exact = cases[c].period * exp2l(-finetuneStep(cases[c].finetune) / 96.0L);
        // The expected rate is the exact product truncated, so a factor one unit in the last place
        // low would give one less.
        EXPECT_EQ(chan(c).triggered_rate, (uint16_t)floorl(exact));
    }
}

// With no note, 0xC sets the channel state only. Paula's volume and rate stay 0, yet the shared
// arpeggio step still advances to 1.
TEST(Sequencer, StoppedChannelIsNotTouched) {
    Song s;
    s.row(0, 0, {{0, 0, 0, 0xC, 30}});
    s.load();
    ticks(1);
    EXPECT_EQ(chan(0).volume, 30);
    EXPECT_EQ(paula(0).volume, 0);
    EXPECT_EQ(paula(0).finalrate, 0.0f);
    EXPECT_EQ(mp.arpindex, 1);
}

}  // namespace
