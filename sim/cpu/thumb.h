// Thumb-2 code as Capstone decodes it, for the cycle model and the access finder: one
// decoder per thread and the instruction classes both need.
#pragma once
#include <capstone/capstone.h>

#include <cstdint>

namespace sim {

// The thread's Thumb-2 (M-class) decoder with instruction details on; 0 if it did not open.
csh thumbDecoder();

bool isLoadSingle(unsigned id);
bool isStoreSingle(unsigned id);
// 32-bit words moved by the register operands from index first on (a D register is two).
uint32_t listWords(const cs_arm& arm, int first);

}  // namespace sim
