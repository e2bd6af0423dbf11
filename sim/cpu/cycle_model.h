// Cycle cost of Cortex-M4F code run under the instruction emulator.
//
// The emulator charges each basic block the sum of its instructions' cycles, from the
// figures below (the Cortex-M4 Technical Reference Manual's instruction timing table,
// and its FPU chapter for FPv4-SP), and adds the pipeline refill of a taken branch and the
// flash wait states that the ART accelerator does not hide (FlashAccelerator).
//
//   data processing, moves, compares, shifts, extends, bit fields, saturation, IT, NOP,
//   WFI/WFE/SEV, MRS/MSR, CPS, DMB, DSB                                     1
//   ISB (flushes the pipeline)                                              1 + kBranchRefillCycles
//   MUL/MLA/MLS, UMULL/SMULL/UMLAL/SMLAL, the DSP multiplies (single-cycle MAC)  1
//   SDIV/UDIV: 2..12 by the operands, which a decoder cannot see: the worst case 12
//   LDR/LDRB/LDRH/LDRSB/LDRSH/LDREX (any addressing mode, literal too)      2, or 1 directly
//     after another load/store single in the same block (pipelined neighbours)
//   STR/STRB/STRH/STREX                                                     1
//   LDRD/STRD                                                               3
//   LDM/STM/PUSH/POP                                                        1 + n registers
//   B/BL/BX/BLX/CBZ/CBNZ                                                    1
//   writes to PC (POP {..pc}, LDR pc, MOV pc, ADD pc)                       the load's or the ALU cost
//   TBB/TBH (table read and branch, TRM 2 + P)                              2
//   VADD/VSUB/VMUL/VNMUL/VABS/VNEG/VCMP(E)/VCVT/VMRS/VMSR, VMOV            1
//     (VMOV between two core and two FP registers: 2)
//   VMLA/VMLS/VNMLA/VNMLS/VFMA/VFMS/VFNMA/VFNMS                             3
//   VDIV, VSQRT                                                             14
//   VLDR (pipelines as a load: 1 after a load/store single), VSTR           2
//   VLDM/VSTM/VPUSH/VPOP                                                    1 + n words (a D register 2)
//   anything else Capstone decodes (listed in instructionCycles)           1
//
// The refill of a taken branch (TRM: 1 + P, P = 1..3 by the target's alignment and width
// and by whether the core speculated the target early) is not in the block's cost: the
// emulator adds kBranchRefillCycles when the next block does not start at the fall-through
// address. P is fixed at 2, the middle of the range: the target's alignment is not tracked,
// and with the ART accelerator the refill fetch is zero-wait on a cache hit; a miss costs
// the flash latency, which FlashAccelerator charges to the target block.
//
// Flash (STM32F407 reference manual, embedded flash and ART accelerator): 5 wait states at
// 168 MHz; an instruction cache of 64 lines of 128 bits, modelled direct-mapped (line index =
// address bits 9..4; simpler and, if anything, missing more than the real one); prefetch
// reads the next sequential line while the current one executes. Code in RAM has no wait
// states. Data loads from flash (tables, literals) are counted as plain loads: the 8-line
// data cache hides the wait states for the repeated table reads.
//
// Exception entry (12), return (10) and tail-chaining (6, a return straight into the next
// pending handler) are charged by the emulator: EmulatorCpu::kEntryCycles, kReturnCycles and
// kTailChainCycles, with their source.
//
// Left out: bus contention between the CPU and DMA, data-dependent divide time, wait states
// of data reads from flash, load pipelining across blocks, a failed conditional
// instruction's shorter time, and the wait states of the refill itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sim {

// The pipeline refill P of a taken branch (see above), added by the emulator.
constexpr uint32_t kBranchRefillCycles = 2;
// SDIV/UDIV take 2 to 12 cycles by their operands: the worst case.
constexpr uint32_t kDivideCycles = 12;

struct InstructionCost {
    uint16_t offset;  // bytes from the block start
    uint8_t size;     // 2 or 4
    uint8_t cycles;
    uint32_t cyclesBefore;  // of the block's instructions before this one
};

// One decoded block. Bytes that do not decode (and all after them) are charged 1 cycle per
// halfword, as instructions of their own; decoded is then false.
struct BlockCost {
    uint32_t address = 0;
    uint32_t size = 0;   // bytes
    uint32_t cycles = 0; // total, without the refill after a taken branch
    bool usesFpu = false;       // a VFP instruction: the core marks its FP context active
    bool endsInBranch = false;  // the last instruction may write PC (branch, load or ALU)
    bool decoded = false;       // every byte decoded
    uint32_t undecodedOffset = 0;  // where decoding stopped (size when decoded)
    const char* reason = nullptr;  // why, when not decoded
    std::vector<InstructionCost> instructions;
    std::vector<uint32_t> beforeByHalfword;  // cycles before the instruction at each halfword

    // Cycles of the instructions before the one at byte offset (pc - address); past the end
    // the whole block.
    uint32_t cyclesBefore(uint32_t offset) const {
        uint32_t index = offset >> 1;
        return index < beforeByHalfword.size() ? beforeByHalfword[index] : cycles;
    }
    uint32_t fallThrough() const { return address + size; }
};

// Decodes size bytes of Thumb-2 code at address into out. False (with out.reason) when some
// bytes do not decode; out is then filled all the same, as described at BlockCost.
bool decodeBlock(const uint8_t* code, size_t size, uint32_t address, BlockCost& out);

// The ART accelerator's instruction side: extra cycles of fetching code from flash.
class FlashAccelerator {
public:
    static constexpr uint32_t kLineBytes = 16;
    static constexpr uint32_t kLines = 64;

    // Extra cycles for fetching the block [address, address + size) from flash: its first
    // line costs latency unless it hits the instruction cache; the following lines are read
    // by the prefetcher (0 extra with prefetch on, latency each on a miss with it off). Lines
    // fetched are filled into the cache when it is on.
    uint32_t fetchBlock(uint32_t address, uint32_t size, uint32_t latency, bool icache, bool prefetch);
    // Empties the instruction cache (reset, or FLASH_ACR's cache reset).
    void reset();

private:
    bool lookup(uint32_t line, bool icache);

    uint32_t tags_[kLines] = {};
    bool valid_[kLines] = {};
};

}  // namespace sim
