// The emulator's core on a small image of its own (core_image.s): the bit-band aliases, an
// interrupt taken with the FP context active, a store to flash and a fetch from the CCM RAM.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "board/board.h"
#include "core/chip.h"
#include "cpu/elf_image.h"
#include "cpu/emulator_cpu.h"
#include "image_symbols.h"
#include "stm32f4xx.h"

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
};

class EmulatorCore : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        image = sim::ElfImage::load(CORE_IMAGE_ELF, error);
        ASSERT_TRUE(image) << error;
        board = std::make_unique<sim::Board>();
        auto owned = std::make_unique<sim::EmulatorCpu>(board->chip(), *image);
        cpu = owned.get();
        board->useCpu(std::move(owned));
        board->runFor(sim::kCycleHz / 1000);  // far more than the image needs
    }
    uint32_t word(uint32_t address) const {
        uint32_t v = 0;
        EXPECT_TRUE(cpu->readMemory(address, &v, 4)) << std::hex << address;
        return v;
    }
    float fp(uint32_t address) const {
        const uint32_t w = word(address);
        float f;
        std::memcpy(&f, &w, 4);
        return f;
    }
    uint32_t symbol(const char* name) const { return symbolAddress(*image, name); }
    std::optional<sim::ElfImage> image;
    std::unique_ptr<sim::Board> board;
    sim::EmulatorCpu* cpu = nullptr;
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

}  // namespace
