// The firmware linked into this program, on the board model.
#pragma once
#include "board/board.h"
#include "cpu/elf_image.h"
#include "video/video.h"

namespace sim {

// One video frame of the show's modes: TIM3's period, two cycles a count at the APB1 timer
// clock (530 lines of 5338 cycles).
constexpr Cycles kFrameCycles = 2ull * (kVideoVsyncTimerPeriod + 1ull) * (kVideoVsyncTimerPrescaler + 1ull);
static_assert(kFrameCycles == 530ull * (kVideoHsyncTimerPeriod + 1ull), "a frame is a whole number of lines");

// Hands the board the firmware's vector table, so it can serve interrupts.
void connectFirmware(Board& board);
// Starts the firmware in its own thread as the reset sequence does after the memory
// set-up: SystemInit, the FPU enable, main. It runs only inside board.runUntil/runFor.
void startFirmwareFromReset(Board& board);
// Runs the chip image instead, from the core's reset, under the instruction emulator (which
// times the core's interrupt entry itself).
void startChipImage(Board& board, const ElfImage& image);

}  // namespace sim
