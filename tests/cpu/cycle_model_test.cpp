#include "cpu/cycle_model.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "snippets.h"

namespace {

constexpr uint32_t kFlash = 0x08000000;

const Snippet& snippet(const char* name) {
    for (const Snippet& s : kSnippets)
        if (std::strcmp(s.name, name) == 0)
            return s;
    ADD_FAILURE() << "no snippet " << name;
    return kSnippets[0];
}

bool decode(const char* name, sim::BlockCost& cost) {
    const Snippet& s = snippet(name);
    return sim::decodeBlock(kSnippetCode + s.offset, s.size, kFlash + s.offset, cost);
}

struct BlockCase {
    const char* name;
    uint32_t cycles;  // by hand, from the figures in cycle_model.h
    bool usesFpu;
    bool endsInBranch;
};

TEST(CycleModel, BlockTotalsAndFlags) {
    const BlockCase cases[] = {
        // adds mov lsls cmp ubfx ssat sxth it moveq nop muls smull smlabb dmb
        {"alu_run", 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1, false, false},
        // ldr, ldr (pipelined), ldrb (pipelined), adds, ldrh, str, ldr literal, ldrsh
        {"loads", 2 + 1 + 1 + 1 + 2 + 1 + 1 + 1, false, false},
        // push 5, ldmia 3, stmia 2, ldrd, strd, pop 5 with pc
        {"multiples", (1 + 5) + (1 + 3) + (1 + 2) + 3 + 3 + (1 + 5), false, true},
        {"divide", 12 + 12, false, false},
        // vadd vmla vdiv vsqrt vmov(1) vmov(2) vldr vstr vpush 4 words, vpop d8, vcvt vmrs
        {"vfp", 1 + 3 + 14 + 14 + 1 + 2 + 2 + 2 + (1 + 4) + (1 + 2) + 1 + 1, true, false},
        {"ends_cbz", 1 + 1 + 1, false, false},
        {"ends_mov_pc", 1 + 1, false, true},
        // ldr, then ldr pc pipelined behind it
        {"ends_ldr_pc", 2 + 1, false, true},
        {"ends_tbb", 2, false, true},
    };
    for (const BlockCase& c : cases) {
        SCOPED_TRACE(c.name);
        sim::BlockCost cost;
        ASSERT_TRUE(decode(c.name, cost)) << cost.reason;
        EXPECT_TRUE(cost.decoded);
        EXPECT_EQ(cost.cycles, c.cycles);
        EXPECT_EQ(cost.usesFpu, c.usesFpu);
        EXPECT_EQ(cost.endsInBranch, c.endsInBranch);
        EXPECT_EQ(cost.size, snippet(c.name).size);
        EXPECT_EQ(cost.fallThrough(), kFlash + snippet(c.name).offset + snippet(c.name).size);
    }
}

TEST(CycleModel, CyclesBeforeMixedWidths) {
    // movs (2 bytes, 1), ldr.w (4, 2), adds (2, 1), sdiv (4, 12), bx lr (2, 1)
    sim::BlockCost cost;
    ASSERT_TRUE(decode("mixed_widths", cost));
    const uint32_t offsets[] = {0, 2, 6, 8, 12};
    const uint32_t before[] = {0, 1, 1 + 2, 1 + 2 + 1, 1 + 2 + 1 + 12};
    ASSERT_EQ(cost.instructions.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(cost.instructions[i].offset, offsets[i]);
        EXPECT_EQ(cost.instructions[i].cyclesBefore, before[i]);
        EXPECT_EQ(cost.cyclesBefore(offsets[i]), before[i]);
    }
    // The second halfword of the ldr.w belongs to it.
    EXPECT_EQ(cost.cyclesBefore(4), 1u);
    EXPECT_EQ(cost.cycles, 1u + 2 + 1 + 12 + 1);
    EXPECT_EQ(cost.cyclesBefore(14), cost.cycles);
    EXPECT_TRUE(cost.endsInBranch);
}

TEST(CycleModel, UndecodableBytesCostOnePerHalfword) {
    // movs, adds, then a word that is no instruction, and a movs after it
    sim::BlockCost cost;
    EXPECT_FALSE(decode("undecodable", cost));
    EXPECT_FALSE(cost.decoded);
    ASSERT_NE(cost.reason, nullptr);
    EXPECT_EQ(cost.undecodedOffset, 4u);
    EXPECT_EQ(cost.cycles, 1u + 1 + 1 + 1 + 1);
    EXPECT_EQ(cost.cyclesBefore(6), 1u + 1 + 1);
    EXPECT_FALSE(cost.endsInBranch);
}

TEST(FlashAccelerator, CacheAndPrefetch) {
    constexpr uint32_t kLatency = 5;
    sim::FlashAccelerator art;
    // One line: a miss, then a hit.
    EXPECT_EQ(art.fetchBlock(kFlash + 0x100, 8, kLatency, true, true), kLatency);
    EXPECT_EQ(art.fetchBlock(kFlash + 0x104, 12, kLatency, true, true), 0u);
    // Two lines, prefetch on: only the first line waits.
    EXPECT_EQ(art.fetchBlock(kFlash + 0x20c, 8, kLatency, true, true), kLatency);
    EXPECT_EQ(art.fetchBlock(kFlash + 0x20c, 8, kLatency, true, true), 0u);
    // Two lines, prefetch off: both wait; then both are cached.
    EXPECT_EQ(art.fetchBlock(kFlash + 0x30c, 8, kLatency, true, false), kLatency + kLatency);
    EXPECT_EQ(art.fetchBlock(kFlash + 0x30c, 8, kLatency, true, false), 0u);
    // A line 64 lines away takes the same slot: it evicts the first one.
    EXPECT_EQ(art.fetchBlock(kFlash + 0x100 + 64 * 16, 4, kLatency, true, true), kLatency);
    EXPECT_EQ(art.fetchBlock(kFlash + 0x100, 4, kLatency, true, true), kLatency);
    // The lines in between were left alone.
    EXPECT_EQ(art.fetchBlock(kFlash + 0x210, 4, kLatency, true, true), 0u);
    art.reset();
    EXPECT_EQ(art.fetchBlock(kFlash + 0x210, 4, kLatency, true, true), kLatency);
}

TEST(FlashAccelerator, CacheOffWaitsEveryTime) {
    constexpr uint32_t kLatency = 5;
    sim::FlashAccelerator art;
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(art.fetchBlock(kFlash + 0x40, 4, kLatency, false, true), kLatency);
        EXPECT_EQ(art.fetchBlock(kFlash + 0x4c, 8, kLatency, false, false), kLatency + kLatency);
        EXPECT_EQ(art.fetchBlock(kFlash + 0x4c, 8, kLatency, false, true), kLatency);
    }
    // Nothing was filled while the cache was off.
    EXPECT_EQ(art.fetchBlock(kFlash + 0x40, 4, kLatency, true, true), kLatency);
}

}  // namespace
