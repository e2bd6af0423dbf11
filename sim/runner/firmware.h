// The firmware linked into this program, on the board model.
#pragma once
#include "core/board.h"

namespace sim {

// One video frame of the show's modes: 530 lines of 5338 cycles.
constexpr Cycles kFrameCycles = 530ull * 5338ull;

// Hands the board the firmware's vector table, so it can serve interrupts.
void connectFirmware(Board& board);
// Starts the firmware in its own thread as the reset sequence does after the memory
// set-up: SystemInit, the FPU enable, main. It runs only inside board.runUntil/runFor.
void startFirmwareFromReset(Board& board);

}  // namespace sim
