// Faults at reset and exception entry on the small images of fault_image.s: what locks the
// core up, and the hard fault a vector without its Thumb bit takes.
#include <gtest/gtest.h>

#include <string>

#include "test_image.h"

namespace {

constexpr uint32_t kResults = 0x20000000;
constexpr uint32_t kFaultSp = kResults + 0x00, kFaultLr = kResults + 0x04;
constexpr uint32_t kThumb = 1u << 24, kIpsr = 0x1FF;

std::string imagePath(const char* name) { return std::string(FAULT_IMAGE_DIR) + "/" + name + ".elf"; }

struct Lockup {
    const char* image;
    const char* pc;      // the symbol the core stops at
    const char* reason;  // words of stopReason()
};

// The run ends with the core stopped where it locked up, and the chip's time goes on.
TEST(EmulatorFaults, LockUpTheCoreWhereTheChipDoes) {
    const Lockup cases[] = {
        {"fault_handler_fault", "handler_load", "in the hard-fault handler"},
        {"fault_stack_outside_ram", "first_push", "cannot be stacked"},
        {"fault_stack_in_flash", "first_push", "cannot be stacked"},
        {"fault_return_frame_outside_ram", "bad_return", "cannot be unstacked"},
        {"fault_hard_fault_arm_state", "hardfault", "Thumb bit"},
    };
    for (const Lockup& c : cases) {
        SCOPED_TRACE(c.image);
        TestImage t(imagePath(c.image));
        ASSERT_TRUE(t.start());
        t.runToEnd();
        EXPECT_FALSE(t.cpu->firmwareRunning());
        EXPECT_EQ(t.cpu->lockupPc(), t.symbol(c.pc)) << std::hex << t.cpu->lockupPc();
        EXPECT_NE(t.cpu->stopReason().find(c.reason), std::string::npos) << t.cpu->stopReason();
        EXPECT_EQ(t.board->now(), sim::kCycleHz / 1000);
    }
}

struct VectorFault {
    const char* image;
    uint32_t frame;       // where the hard fault's frame lies
    uint32_t excReturn;   // LR in the hard-fault handler
    const char* stacked;  // the stacked PC: the vector's own address
    uint32_t ipsr;        // of the stacked xPSR: what the fault interrupted
};

// A vector with bit 0 clear starts its code without the Thumb state: the first
// instruction takes the hard fault, with that instruction's address and a clear T bit
// stacked.
TEST(EmulatorFaults, AVectorWithoutItsThumbBitTakesTheHardFaultAtItsFirstInstruction) {
    const VectorFault cases[] = {
        // Slot 0 holds 0x20001003: the stack pointer's bits 1:0 are ignored, and the
        // frame's 32 bytes lie below 0x20001000.
        {"fault_reset_arm_state", 0x20001000 - 0x20, 0xFFFFFFF9, "reset", 0},
        // From thread mode after push {r4, lr} (SP 0x20000FF8): the interrupt's frame
        // at 0x20000FD8, the hard fault's below it, from handler mode.
        {"fault_irq_arm_state", 0x20000FD8 - 0x20, 0xFFFFFFF1, "irq0", 16},
    };
    for (const VectorFault& c : cases) {
        SCOPED_TRACE(c.image);
        TestImage t(imagePath(c.image));
        ASSERT_TRUE(t.start());
        t.runToEnd();
        EXPECT_TRUE(t.cpu->firmwareRunning()) << t.cpu->stopReason();
        EXPECT_EQ(t.cpu->activeVector(), sim::EmulatorCpu::kHardFaultVector);
        EXPECT_EQ(t.cpu->coreRegister(15), t.symbol("fault_loop"));
        EXPECT_EQ(t.word(kFaultSp), c.frame);
        EXPECT_EQ(t.word(kFaultLr), c.excReturn);
        const uint32_t frame = t.word(kFaultSp);
        EXPECT_EQ(t.word(frame + 24), t.symbol(c.stacked)) << "stacked PC";
        EXPECT_EQ(t.cpu->stackedPc(), t.symbol(c.stacked));
        EXPECT_EQ(t.word(frame + 28) & kThumb, 0u) << "stacked xPSR's T bit";
        EXPECT_EQ(t.word(frame + 28) & kIpsr, c.ipsr) << "stacked IPSR";
    }
}

}  // namespace
