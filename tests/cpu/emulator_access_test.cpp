// Bus access times inside a block: each peripheral access happens at its own instruction's
// cycle, found among the block's loads and stores by its address (access_image.s).
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/chip.h"
#include "core/peripheral.h"
#include "stm32f4xx.h"
#include "test_image.h"

namespace {

using sim::Cycles;

// A device on a page the STM32F407 leaves free (after the DAC on APB1): it records each
// access, at the chip's time.
class AccessProbe : public sim::Peripheral {
public:
    static constexpr uint32_t kBase = 0x40007800, kSize = 0x400;
    struct Access {
        uint32_t offset, size;
        bool store;
        Cycles time;
    };
    explicit AccessProbe(sim::Chip& chip) : Peripheral(chip, "probe", kBase, kSize) { chip.attach(*this); }
    uint32_t read(uint32_t offset, uint32_t size) override {
        accesses.push_back({offset, size, false, chip_.now()});
        return 0;
    }
    void write(uint32_t offset, uint32_t, uint32_t size) override { accesses.push_back({offset, size, true, chip_.now()}); }
    std::vector<Access> accesses;
};

struct Expected {
    uint32_t offset, size;
    bool store;
    Cycles after;  // cycles from the block's start
};
struct Form {
    const char* block;  // its label in access_image.s
    std::vector<Expected> accesses;
};

// Each block: an SRAM load (2 cycles), single-cycle instructions (NOP, MOVS, ADD, 1 each),
// then the form.
const Form kForms[] = {
    {"imm_store", {{0x108, 4, true, 2 + 2}}},
    {"imm_load", {{0x104, 4, false, 2 + 3}}},
    {"negative_imm", {{0x0FC, 4, false, 2 + 1}}},
    {"register_offset", {{0x108, 4, false, 2 + 2}}},
    {"register_shifted", {{0x120, 4, true, 2 + 1}}},
    {"halfword", {{0x102, 2, false, 2 + 1}}},
    {"byte", {{0x103, 1, true, 2 + 4}}},
    {"pre_index", {{0x204, 4, false, 2 + 1}}},
    {"post_index", {{0x200, 4, true, 2 + 2}}},
    // A multiple transfer's words all at the instruction's start.
    {"load_multiple", {{0x200, 4, false, 2 + 1}, {0x204, 4, false, 2 + 1}, {0x208, 4, false, 2 + 1}}},
    {"store_multiple", {{0x208, 4, true, 2 + 3}, {0x20C, 4, true, 2 + 3}}},
    {"load_double", {{0x108, 4, false, 2 + 1}, {0x10C, 4, false, 2 + 1}}},
    {"store_double", {{0x0F8, 4, true, 2 + 2}, {0x0FC, 4, true, 2 + 2}}},
    // The alias's word read and written by the one store.
    {"bit_band_store", {{0x110, 4, false, 2 + 1}, {0x110, 4, true, 2 + 1}}},
    {"bit_band_load", {{0x110, 4, false, 2 + 2}}},
    // The same address twice: the second store is the block's later one (NOP and STR, 1 each).
    {"two_stores", {{0x100, 4, true, 2 + 1}, {0x100, 4, true, 2 + 1 + 1 + 1}}},
};

TEST(EmulatorAccess, EachLoadAndStoreFormReachesTheBusAtItsInstructionsCycle) {
    TestImage t(ACCESS_IMAGE_ELF);
    ASSERT_EQ(t.board->chip().find(AccessProbe::kBase), nullptr) << "the probe's page is free";
    AccessProbe probe(t.board->chip());
    ASSERT_TRUE(t.start());
    std::map<std::string, std::vector<Cycles>> starts;
    for (const Form& f : kForms) {
        const std::string block = f.block;
        t.cpu->atAddress(t.symbol(f.block), [&starts, block](Cycles time) { starts[block].push_back(time); });
    }
    t.runToEnd();
    EXPECT_EQ(t.cpu->coreRegister(15), t.symbol("done"));

    size_t next = 0;
    for (const Form& f : kForms) {
        SCOPED_TRACE(f.block);
        ASSERT_EQ(starts[f.block].size(), 1u);
        const Cycles start = starts[f.block][0];
        for (const Expected& e : f.accesses) {
            ASSERT_LT(next, probe.accesses.size());
            const AccessProbe::Access& a = probe.accesses[next++];
            EXPECT_EQ(a.offset, e.offset);
            EXPECT_EQ(a.size, e.size);
            EXPECT_EQ(a.store, e.store);
            EXPECT_EQ(a.time - start, e.after) << "offset 0x" << std::hex << e.offset;
        }
    }
    EXPECT_EQ(next, probe.accesses.size()) << "no other accesses";
}

// The chip's record of its bus writes: GPIOD's output register written at the store's
// cycle, after a divide (charged its worst case) and a multiply.
TEST(EmulatorAccess, AStoreToAGpioRegisterLandsAtItsCycleAfterMultiCycleInstructions) {
    TestImage t(ACCESS_IMAGE_ELF);
    AccessProbe probe(t.board->chip());
    ASSERT_TRUE(t.start());
    std::vector<Cycles> starts;
    t.cpu->atAddress(t.symbol("gpio_store"), [&starts](Cycles time) { starts.push_back(time); });
    t.board->chip().recordWrites(true);
    t.runToEnd();
    ASSERT_EQ(starts.size(), 1u);
    const uint32_t odr = GPIOD_BASE + offsetof(GPIO_TypeDef, ODR);
    std::vector<sim::Chip::WriteRecord> odrWrites;
    for (const sim::Chip::WriteRecord& w : t.board->chip().writes())
        if (w.address == odr) odrWrites.push_back(w);
    ASSERT_EQ(odrWrites.size(), 1u);
    EXPECT_EQ(odrWrites[0].time - starts[0], Cycles(2 + 1 + 12 + 1));
    EXPECT_EQ(t.board->chip().read(odr, 4), 1u);
}

}  // namespace
