// The chip image from the core's reset: the memory set-up before main, the clock tree, and
// a fault's way into the hard-fault handler.
#include <capstone/capstone.h>

#include <cstring>

#include "chip_fixture.h"
#include "core/rcc.h"
#include "core/system.h"
#include "stm32f4xx.h"

using namespace chiptest;

namespace {

// Looks up a named section and records a non-fatal failure when it is absent; callers must still
// check the returned pointer for null, because EXPECT_NE does not stop the test.
const sim::ElfImage::Section* sectionOf(const sim::ElfImage& image, const char* name) {
    const sim::ElfImage::Section* s = image.section(name);
    EXPECT_NE(s, nullptr) << "no section " << name;
    return s;
}

// The bytes a flash programmer writes at [address, address + size).
std::vector<uint8_t> flashBytes(const sim::ElfImage& image, uint32_t address, uint32_t size) {
    // out collects the image bytes, and seen marks which offsets some segment covered, so a gap or
    // an address past every segment is reported instead of silently staying zero.
    std::vector<uint8_t> out(size);
    std::vector<bool> seen(size);
    for (const sim::ElfImage::Segment& s : image.segments())
        for (uint32_t i = 0; i < size; ++i) {
            const uint32_t a = address + i;
            // The subtraction is done only once a >= loadAddress, so it cannot wrap; a segment
            // loaded at 0x08000000 with 0x100 bytes covers 0x08000000..0x080000FF. Where segments
            // overlap, the later one in segments() order wins.
            if (a >= s.loadAddress && a - s.loadAddress < s.bytes.size()) {
                out[i] = s.bytes[a - s.loadAddress];
                seen[i] = true;
            }
        }
    for (uint32_t i = 0; i < size; ++i) EXPECT_TRUE(seen[i]) << "no load image at " << std::hex << address + i;
    return out;
}

}  // namespace

// Runs the target image from reset until main is first reached, then checks the RAM snapshot:
// .data against the bytes stored at _sidata, .bss word by word against zero, and the no-load
// sections against the emulator's power-up fill.
TEST(ChipBoot, MainStartsWithDataCopiedBssClearedAndOtherRamUntouched) {
    const std::optional<sim::ElfImage> image = loadImage(DEMO_TARGET_ELF);
    ASSERT_TRUE(image);
    const uint32_t sidata = symbolAddress(*image, "_sidata"), sdata = symbolAddress(*image, "_sdata"),
                   edata = symbolAddress(*image, "_edata"), sbss = symbolAddress(*image, "_sbss"),
                   ebss = symbolAddress(*image, "_ebss");
    // Both regions must be non-empty, or the comparisons below would pass with nothing to compare.
    ASSERT_GT(edata, sdata);
    ASSERT_GT(ebss, sbss);
    ChipBoard chip(*image);
    // RAM as the reset code left it, read when the core first reaches main.
    struct Snapshot {
        bool taken = false;
        std::vector<uint8_t> ccm, sram;
    } at;
    // The hook may fire again if main is re-entered; the taken flag keeps only the first snapshot,
    // taken before main's own code has changed RAM.
    chip.cpu->atAddress(symbolAddress(*image, "main"), [&](Cycles) {
        if (at.taken) return;
        at.taken = true;
        at.ccm.resize(sim::EmulatorCpu::kCcmSize);
        at.sram.resize(sim::EmulatorCpu::kSramSize);
        chip.cpu->readMemory(sim::EmulatorCpu::kCcmBase, at.ccm.data(), sim::EmulatorCpu::kCcmSize);
        chip.cpu->readMemory(sim::EmulatorCpu::kSramBase, at.sram.data(), sim::EmulatorCpu::kSramSize);
    });
    // The reset code gets 5 ms to reach main; the board keeps running after the snapshot, but that
    // later state is not examined.
    chip.board.runFor(5 * kMs);
    ASSERT_TRUE(at.taken) << "main not reached in 5 ms";

    // Picks the snapshot by address: anything at or above kSramBase comes from the SRAM copy,
    // anything lower from the CCM copy. memcpy reads the 4 bytes without an aligned or typed
    // access into the byte vector.
    auto word = [&](uint32_t a) {
        const std::vector<uint8_t>& m = a >= sim::EmulatorCpu::kSramBase ? at.sram : at.ccm;
        const uint32_t base = a >= sim::EmulatorCpu::kSramBase ? sim::EmulatorCpu::kSramBase : sim::EmulatorCpu::kCcmBase;
        uint32_t w;
        std::memcpy(&w, m.data() + (a - base), 4);
        return w;
    };
    const std::vector<uint8_t> load = flashBytes(*image, sidata, edata - sdata);
    // .data is read from the CCM snapshot, so this check requires _sdata.._edata to lie in CCM
    // RAM.
    EXPECT_EQ(std::vector<uint8_t>(at.ccm.begin() + (sdata - sim::EmulatorCpu::kCcmBase),
                                   at.ccm.begin() + (edata - sim::EmulatorCpu::kCcmBase)),
              load)
        << ".data holds its load image";
    // ASSERT stops at the first non-zero word, so the message names the lowest bad address; each
    // step reads a whole 4-byte word.
    for (uint32_t a = sbss; a < ebss; a += 4) ASSERT_EQ(word(a), 0u) << ".bss at 0x" << std::hex << a;
    // No-load sections the reset code leaves alone: still the power-up fill.
    for (const char* name : {".ccmram", ".sram1", ".sram2"}) {
        const sim::ElfImage::Section* s = sectionOf(*image, name);
        ASSERT_TRUE(s);
        ASSERT_GT(s->size, 0u) << name;
        // The a + 4 <= end bound checks only whole words, so a trailing partial word of a section
        // is not checked.
        for (uint32_t a = s->address; a + 4 <= s->address + s->size; a += 4)
            ASSERT_EQ(word(a), sim::EmulatorCpu::kRamFill) << name << " at 0x" << std::hex << a;
    }
}

// The clock tree the chip image sets up equals the native run's, on both crystal paths.
struct ClockCase {
    const char* name;
    bool crystal;
    double sysclkHz;
    uint32_t flashLatency;
};
// Makes gtest print a failing case by its name rather than as a byte dump of the struct.
void PrintTo(const ClockCase& c, std::ostream* os) { *os << c.name; }

class ChipClock : public ::testing::TestWithParam<ClockCase> {};

// Runs the native firmware from reset and the chip image under the emulator for 20 ms each with
// the same options, then requires equal RCC, flash and SCB register words and equal derived rates,
// plus the expected SYSCLK and flash latency for each crystal case.
TEST_P(ChipClock, TreeEqualsTheNativeRun) {
    const ClockCase& c = GetParam();
    sim::BoardOptions options;
    options.crystal = c.crystal;
    constexpr Cycles kRun = 20 * kMs;
    struct State {
        uint32_t cr, pllcfgr, cfgr, plli2s, acr, vtor, cpacr;
        double sysclk, hclk, pclk1, pclk2, i2s;
    };
    // Gathers both raw register words and the rates the model computes from them, so a failure
    // shows whether the configuration itself or only its effect differs.
    auto state = [](sim::Board& b) {
        sim::Rcc& r = b.rcc();
        return State{r.reg(0x00),  r.reg(0x04),   r.reg(0x08),    r.reg(0x84),   b.flash().reg(0x00), b.scb().vtor(),
                     b.scb().cpacr(), r.sysclkHz(), r.hclkHz(), r.pclk1Hz(), r.pclk2Hz(), r.i2sHz()};
    };
    State native{};
    {
        sim::Board board(options);
        sim::startFirmwareFromReset(board);
        board.runFor(kRun);
        native = state(board);
    }
    const std::optional<sim::ElfImage> image = loadImage(DEMO_TARGET_ELF);
    ASSERT_TRUE(image);
    ChipBoard chip(*image, options);
    chip.board.runFor(kRun);
    const State got = state(chip.board);

    EXPECT_DOUBLE_EQ(got.sysclk, c.sysclkHz);
    EXPECT_EQ(got.acr & FLASH_ACR_LATENCY, c.flashLatency);
    EXPECT_EQ(got.cr, native.cr);
    EXPECT_EQ(got.pllcfgr, native.pllcfgr);
    EXPECT_EQ(got.cfgr, native.cfgr);
    EXPECT_EQ(got.plli2s, native.plli2s);
    EXPECT_EQ(got.acr, native.acr);
    EXPECT_EQ(got.vtor, native.vtor);
    EXPECT_EQ(got.cpacr, native.cpacr);
    EXPECT_DOUBLE_EQ(got.sysclk, native.sysclk);
    EXPECT_DOUBLE_EQ(got.hclk, native.hclk);
    EXPECT_DOUBLE_EQ(got.pclk1, native.pclk1);
    EXPECT_DOUBLE_EQ(got.pclk2, native.pclk2);
    EXPECT_DOUBLE_EQ(got.i2s, native.i2s);
}

// The name generator makes the instance names end in /Crystal and /NoCrystal instead of /0 and /1.
INSTANTIATE_TEST_SUITE_P(CrystalPaths, ChipClock,
                         ::testing::Values(ClockCase{"Crystal", true, 168e6, 5}, ClockCase{"NoCrystal", false, 16e6, 0}),
                         [](const ::testing::TestParamInfo<ClockCase>& i) { return std::string(i.param.name); });

// A store to an address where nothing answers ends in the hard-fault handler with the
// faulting instruction's frame stacked.
TEST(ChipFault, UnmappedStoreStacksItsFrameForTheHardFaultHandler) {
    const std::optional<sim::ElfImage> image = loadImage(DEMO_PROBE_ELF);
    ASSERT_TRUE(image);
    // drawVerticalsNumLines(target, lines) leaves the stores to its helper stripeStores.
    const sim::ElfImage::Symbol* draw = image->symbol("_Z21drawVerticalsNumLinesPht");
    const sim::ElfImage::Symbol* stores = image->symbol("_ZN12_GLOBAL__N_112stripeStoresEPhm");
    const sim::ElfImage::Symbol* handler = image->symbol("prvGetRegistersFromStack");
    ASSERT_TRUE(draw && stores && handler);
    const uint32_t drawAt = draw->address(), storesAt = stores->address(), handlerAt = handler->address();
    constexpr uint32_t kNowhere = 0x60000000;  // the external memory controller's bank: nothing fitted
    ChipBoard chip(*image);
    bool aimed = false;
    // On the first entry to drawVerticalsNumLines, r0 is overwritten before its first instruction
    // runs, so the call works on the unmapped address; later calls are left alone.
    chip.cpu->atAddress(drawAt, [&](Cycles) {
        if (aimed) return;
        aimed = true;
        chip.cpu->setCoreRegister(0, kNowhere);  // the frame buffer argument
    });
    struct Entry {
        bool seen = false;
        uint32_t frameAt = 0, words[8] = {};
        int vector = 0;
    } entry;
    // At the handler's first instruction r0 holds the frame's address; the eight words read there
    // are r0-r3, r12, lr, pc and xPSR, in the order the core stacks them.
    chip.cpu->atAddress(handlerAt, [&](Cycles) {
        if (entry.seen) return;
        entry.seen = true;
        entry.frameAt = chip.cpu->coreRegister(0);
        entry.vector = chip.cpu->activeVector();
        chip.cpu->readMemory(entry.frameAt, entry.words, sizeof entry.words);
    });
    chip.board.runFor(50 * kMs);
    ASSERT_TRUE(aimed) << "drawVerticalsNumLines not reached";
    ASSERT_TRUE(entry.seen) << "the hard-fault handler was not reached";
    // Exception number 3 is HardFault on Cortex-M.
    EXPECT_EQ(entry.vector, 3);
    // r0 points at the frame on the main stack (the handler's tst/mrs did not push).
    const sim::ElfImage::Section* stack = image->section(".co_stack");
    ASSERT_TRUE(stack);
    // All 32 bytes of the frame, starting at frameAt, must lie inside .co_stack.
    EXPECT_GE(entry.frameAt, stack->address);
    EXPECT_LE(entry.frameAt + 32, stack->address + stack->size);
    const uint32_t pc = entry.words[6], xpsr = entry.words[7];
    EXPECT_GE(pc, storesAt);
    EXPECT_LT(pc, storesAt + stores->size) << std::hex << "pc 0x" << pc << " outside stripeStores";
    // The stacked pc is a plain halfword-aligned address, with no Thumb bit set the way a branch
    // target would have.
    EXPECT_EQ(pc & 1u, 0u);
    EXPECT_NE(xpsr & (1u << 24), 0u) << "the Thumb bit";
    EXPECT_EQ(xpsr & 0x1FFu, 0u) << "the fault came from thread mode";
    EXPECT_EQ(entry.words[5] & 1u, 1u) << "lr holds a Thumb return address";

    // The stacked pc is a load or store (decoded here, independently of the emulator).
    uint8_t code[4] = {};
    // Reads the 4 bytes at pc from the ELF segments, not from emulator memory; if no segment holds
    // all four, code stays zero.
    for (const sim::ElfImage::Segment& s : image->segments())
        if (pc >= s.loadAddress && pc + 4 <= s.loadAddress + s.bytes.size())
            std::memcpy(code, s.bytes.data() + (pc - s.loadAddress), 4);
    csh cs;
    // CS_MODE_MCLASS selects Cortex-M Thumb decoding; four bytes cover both 16- and 32-bit
    // encodings, and only one instruction is decoded.
    ASSERT_EQ(cs_open(CS_ARCH_ARM, cs_mode(CS_MODE_THUMB | CS_MODE_MCLASS), &cs), CS_ERR_OK);
    cs_insn* insn = nullptr;
    const size_t n = cs_disasm(cs, code, sizeof code, pc, 1, &insn);
    ASSERT_EQ(n, 1u);
    const std::string mnemonic = insn[0].mnemonic;
    cs_free(insn, n);
    cs_close(&cs);
    // rfind(prefix, 0) == 0 is a starts-with test, so forms such as strb, ldrd or vstr also match.
    EXPECT_TRUE(mnemonic.rfind("str", 0) == 0 || mnemonic.rfind("ldr", 0) == 0 || mnemonic.rfind("stm", 0) == 0 ||
                mnemonic.rfind("ldm", 0) == 0 || mnemonic.rfind("vst", 0) == 0 || mnemonic.rfind("vld", 0) == 0 ||
                mnemonic.rfind("push", 0) == 0)
        << mnemonic;

    // The handler's endless loop goes on; nothing escalates to a lockup.
    chip.board.runFor(20 * kMs);
    // After 20 more ms the firmware must still be running; if it is not, stopReason is printed.
    EXPECT_TRUE(chip.board.firmwareRunning()) << chip.cpu->stopReason();
    EXPECT_EQ(chip.cpu->activeVector(), 3);
    // Register 15 is pc; bit 0 is cleared before it is compared with the handler's address range.
    const uint32_t at = chip.cpu->coreRegister(15) & ~1u;
    EXPECT_GE(at, handlerAt);
    EXPECT_LT(at, handlerAt + handler->size);
}
