/*
 * Connects the board model to the firmware linked into this program, through its vector table and
 * its reset-time start sequence, or runs an ELF chip image under the instruction emulator in its
 * place.
 */
#include "firmware.h"

#include <memory>

#include "cpu/emulator_cpu.h"
#include "stm32f4xx.h"
#include "system/system_stm32f4xx.h"

// The core's 16 slots and one per device interrupt.
constexpr int kVectorSlots = 16 + PLATFORM_DEVICE_IRQ_COUNT;
extern "C" void (*const g_pfnVectors[kVectorSlots])(void);
extern "C" int firmware_main(void);

namespace sim {

void connectFirmware(Board& board) { board.setVectorTable(g_pfnVectors, kVectorSlots); }

void startFirmwareFromReset(Board& board) {
    connectFirmware(board);
    board.startFirmware([] {
        SystemInit();
        PLATFORM_ENABLE_FPU();
        firmware_main();
    });
}

void startChipImage(Board& board, const ElfImage& image) {
    // The emulator CPU replaces the board's CPU and runs the image from the core's reset.
    board.useCpu(std::make_unique<EmulatorCpu>(board.chip(), image));
}

}  // namespace sim
