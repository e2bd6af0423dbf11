// The emulator's core on a small image of its own (core_image.s): the bit-band aliases, an
// interrupt taken with the FP context active, a store to flash and a fetch from the CCM RAM,
// an interrupt preempting a handler, and tail-chaining.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/chip.h"
#include "stm32f4xx.h"
#include "test_image.h"

namespace {

constexpr uint32_t kResults = 0x20000000;
enum Result : uint32_t {
    kSramWord = 0x00,
    kAliasRead = 0x04,
    kIrqLr = 0x08,
    kIrqSp = 0x0C,
    kFpAfter = 0x10,
    kFaults = 0x20,
    kFaultPc = 0x24,
    kDone = 0x30,
    kIrq1Sp = 0x34,
    kIrq1Lr = 0x38,
    kIrq2Sp = 0x3C,
    kIrq2Lr = 0x40,
    kIrq3Sp = 0x44,
    kIrq3Lr = 0x48,
    kIrq4Sp = 0x4C,
    kIrq4Lr = 0x50,
    kLogCount = 0x54,
    kLog = 0x58,
};
constexpr int kIrq1 = 17, kIrq2 = 18, kIrq3 = 19, kIrq4 = 20;
constexpr uint32_t kFrameBytes = 0x20, kExtendedFrameBytes = 0x68;

class EmulatorCore : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(t.start());
        image = &*t.image;
        board = t.board.get();
        cpu = t.cpu;
        cpu->onException([this](const sim::EmulatorCpu::ExceptionEvent& e) { events.push_back(e); });
        cpu->onBusWrite([this](uint32_t address, uint32_t value, sim::Cycles time) {
            writes.push_back({address, value, time});
        });
        for (const char* label : {"irq1_resume", "irq2", "irq2_return", "irq3_return", "irq4"})
            cpu->atAddress(symbol(label), [this, label](sim::Cycles time) { blockStarts[label].push_back(time); });
        t.runToEnd();
    }
    uint32_t word(uint32_t address) const { return t.word(address); }
    float fp(uint32_t address) const {
        const uint32_t w = word(address);
        float f;
        std::memcpy(&f, &w, 4);
        return f;
    }
    uint32_t symbol(const char* name) const { return t.symbol(name); }
    // The one time the core started a block at label.
    sim::Cycles blockStart(const char* label) {
        EXPECT_EQ(blockStarts[label].size(), 1u) << label;
        return blockStarts[label].empty() ? 0 : blockStarts[label][0];
    }
    // The events of the interrupts vector..vector + n - 1, in order.
    std::vector<sim::EmulatorCpu::ExceptionEvent> eventsOf(int vector, int n) const {
        std::vector<sim::EmulatorCpu::ExceptionEvent> out;
        for (const auto& e : events)
            if (e.vector >= vector && e.vector < vector + n) out.push_back(e);
        return out;
    }

    struct Write {
        uint32_t address, value;
        sim::Cycles time;
    };
    TestImage t{CORE_IMAGE_ELF};
    const sim::ElfImage* image = nullptr;
    sim::Board* board = nullptr;
    sim::EmulatorCpu* cpu = nullptr;
    std::vector<sim::EmulatorCpu::ExceptionEvent> events;
    std::vector<Write> writes;
    std::map<std::string, std::vector<sim::Cycles>> blockStarts;
};

TEST_F(EmulatorCore, RunsToItsEndInItsLastLoop) {
    EXPECT_EQ(word(kResults + kDone), 1u);
    EXPECT_TRUE(cpu->firmwareRunning()) << cpu->stopReason();
    EXPECT_EQ(cpu->coreRegister(15), symbol("done"));
    EXPECT_EQ(cpu->activeVector(), 0);
}

TEST_F(EmulatorCore, BitBandAliasesActOnTheirBits) {
    // Bit 4 of the power-up fill 0xDEADBEEF was clear.
    EXPECT_EQ(word(kResults + kSramWord), sim::EmulatorCpu::kRamFill | 0x10u);
    EXPECT_EQ(word(kResults + kAliasRead), 1u);
    const uint32_t odr = board->chip().read(GPIOD_BASE + offsetof(GPIO_TypeDef, ODR), 4);
    EXPECT_EQ(odr, 1u << 12) << "only bit 12 of GPIOD's output register";
}

TEST_F(EmulatorCore, AnInterruptWithTheFpContextActiveStacksAndRestoresTheExtendedFrame) {
    // EXC_RETURN: thread mode, main stack, extended frame.
    EXPECT_EQ(word(kResults + kIrqLr), 0xFFFFFFE9u);
    // The frame from the stack's top (0x20001000): 26 words, 8-byte aligned, with s0..s3
    // after the eight core words as they were at the interrupt.
    const uint32_t frame = word(kResults + kIrqSp);
    EXPECT_EQ(frame, 0x20001000u - 0x68u);
    const float before[4] = {1.0f, 2.0f, 3.0f, 4.0f};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(fp(frame + 0x20 + 4 * i), before[i]) << "stacked s" << i;
        EXPECT_EQ(fp(kResults + kFpAfter + 4 * i), before[i]) << "s" << i << " after the return";
    }
    EXPECT_EQ(word(frame + 28) & (1u << 24), 1u << 24) << "the stacked xPSR's Thumb bit";
}

TEST_F(EmulatorCore, AStoreToFlashAndAFetchFromCcmEndInTheHardFaultHandler) {
    EXPECT_EQ(word(kResults + kFaults), 2u);
    EXPECT_EQ(word(kResults + kFaultPc), symbol("flash_store")) << "the store's own address";
    EXPECT_EQ(word(kResults + kFaultPc + 4), sim::EmulatorCpu::kCcmBase) << "the fetch's address";
    uint32_t firstVector = 0;
    ASSERT_TRUE(cpu->readMemory(sim::EmulatorCpu::kFlashBase, &firstVector, 4));
    EXPECT_EQ(firstVector, 0x20001000u) << "flash keeps its contents";
}

// IRQ2 (priority 0) pended in IRQ1's handler (priority 15) preempts it at once: a frame
// of its own below IRQ1's, and IRQ1 resumes when IRQ2 has returned.
TEST_F(EmulatorCore, AnUrgentInterruptPendedInAHandlerPreemptsIt) {
    EXPECT_EQ(word(kResults + kLogCount), 6u);
    const uint32_t order[] = {1, 3, 2, 4, 5, 6};  // IRQ1 in, IRQ2, IRQ1 on; IRQ3 in and on, IRQ4
    for (int i = 0; i < 6; ++i) EXPECT_EQ(word(kResults + kLog + 4 * i), order[i]) << "log entry " << i;

    // IRQ1 from thread mode with the FP context active: the extended frame below the stack's
    // top; IRQ2 from handler mode: the basic frame below that, with IRQ1's resume address
    // and IPSR stacked.
    const uint32_t irq1Frame = 0x20001000u - kExtendedFrameBytes;
    EXPECT_EQ(word(kResults + kIrq1Sp), irq1Frame);
    EXPECT_EQ(word(kResults + kIrq1Lr), 0xFFFFFFE9u);
    const uint32_t irq2Frame = irq1Frame - kFrameBytes;
    EXPECT_EQ(word(kResults + kIrq2Sp), irq2Frame);
    EXPECT_EQ(word(kResults + kIrq2Lr), 0xFFFFFFF1u) << "handler mode, main stack, basic frame";
    EXPECT_EQ(word(irq2Frame + 24), symbol("irq1_resume")) << "stacked PC";
    EXPECT_EQ(word(irq2Frame + 28) & 0x1FFu, uint32_t(kIrq1)) << "stacked IPSR";

    // Entries and returns: IRQ1 in, IRQ2 in, IRQ2 out, IRQ1 out.
    const auto e = eventsOf(kIrq1, 2);
    ASSERT_EQ(e.size(), 4u);
    EXPECT_TRUE(e[0].vector == kIrq1 && e[0].entry);
    EXPECT_TRUE(e[1].vector == kIrq2 && e[1].entry);
    EXPECT_TRUE(e[2].vector == kIrq2 && !e[2].entry);
    EXPECT_TRUE(e[3].vector == kIrq1 && !e[3].entry);
    for (const auto& x : e) EXPECT_FALSE(x.tailChained);
    // The pend's store (1 cycle) and the branch after it (1) end the block; then the entry
    // (12) to IRQ2's first instruction.
    const Write* pend = nullptr;
    for (const Write& w : writes)
        if (w.address == NVIC_BASE + offsetof(NVIC_Type, ISPR) && w.value == 1u << (kIrq2 - 16)) pend = &w;
    ASSERT_TRUE(pend);
    EXPECT_EQ(e[1].time, pend->time + 1 + 1 + sim::EmulatorCpu::kEntryCycles);
    EXPECT_EQ(blockStart("irq2"), e[1].time);
    // IRQ2's last block is its return (bx lr, 1 cycle), then the unstacking (10); IRQ1 runs
    // on from there.
    EXPECT_EQ(e[2].time, blockStart("irq2_return") + 1 + sim::EmulatorCpu::kReturnCycles);
    EXPECT_EQ(blockStart("irq1_resume"), e[2].time);
}

// IRQ4 pended in IRQ3's handler at the same priority waits for its return and is then
// taken by tail-chaining: no frame of its own, LR as IRQ3 had it, and 6 cycles from the
// return instruction's end to IRQ4's first instruction.
TEST_F(EmulatorCore, AnInterruptPendingAtAReturnIsTailChained) {
    const uint32_t frame = 0x20001000u - kExtendedFrameBytes;
    EXPECT_EQ(word(kResults + kIrq3Sp), frame);
    EXPECT_EQ(word(kResults + kIrq4Sp), frame) << "IRQ3's frame, not a second one";
    EXPECT_EQ(word(kResults + kIrq3Lr), 0xFFFFFFE9u);
    EXPECT_EQ(word(kResults + kIrq4Lr), 0xFFFFFFE9u);

    const auto e = eventsOf(kIrq3, 2);
    ASSERT_EQ(e.size(), 4u);
    EXPECT_TRUE(e[0].vector == kIrq3 && e[0].entry && !e[0].tailChained);
    EXPECT_TRUE(e[1].vector == kIrq3 && !e[1].entry && e[1].tailChained);
    EXPECT_TRUE(e[2].vector == kIrq4 && e[2].entry && e[2].tailChained);
    EXPECT_TRUE(e[3].vector == kIrq4 && !e[3].entry && !e[3].tailChained);
    // The return's block is bx lr alone (1 cycle); it ends where the tail-chain starts.
    const sim::Cycles ret = blockStart("irq3_return");
    EXPECT_EQ(e[1].time, ret + 1);
    EXPECT_EQ(e[2].time, ret + 1 + 6);
    EXPECT_EQ(e[2].time - e[2].entryCycles(), e[1].time);
    EXPECT_EQ(blockStart("irq4"), e[2].time);
    EXPECT_EQ(word(kResults + kDone), 1u) << "thread mode runs on after IRQ4's return";
}

}  // namespace
