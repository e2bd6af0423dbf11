/*
 * Prices Thumb-2 basic blocks in cycles and models the flash instruction cache. decodeBlock
 * disassembles the whole block, asks instructionCycles for each instruction's cost, and tells it
 * whether the previous instruction was a load/store single. It appends each cost through add,
 * which keeps the running total and a per-halfword table of the cycles before each instruction;
 * bytes that fail to decode are charged per halfword. FlashAccelerator keeps one tag per
 * direct-mapped line; fetchBlock looks up every line a block touches and sums the wait cycles, and
 * reset clears only the valid bits.
 */
#include "cpu/cycle_model.h"

#include "cpu/thumb.h"

namespace sim {
namespace {

bool isPc(const cs_arm_op& op) { return op.type == ARM_OP_REG && op.reg == ARM_REG_PC; }

// The register list starts at operand `first`: 0 for PUSH/POP, and 1 for LDM/STM, whose operand 0
// is the base.
bool listHasPc(const cs_arm& arm, int first) {
    for (int i = first; i < arm.op_count; ++i)
        if (isPc(arm.operands[i]))
            return true;
    return false;
}

// writesPc marks an instruction that may change the flow; decodeBlock turns it into endsInBranch.
struct Cost {
    uint32_t cycles;
    bool writesPc;
};

// The cycles of one instruction; pipelined: it directly follows a load/store single.
Cost instructionCycles(const cs_insn& insn, bool pipelined) {
    const cs_arm& arm = insn.detail->arm;
    bool destPc = arm.op_count > 0 && isPc(arm.operands[0]);
    switch (insn.id) {
    case ARM_INS_B: case ARM_INS_BL: case ARM_INS_BX: case ARM_INS_BLX:
    case ARM_INS_CBZ: case ARM_INS_CBNZ:
        // Conditional branches (CBZ, CBNZ) count as writing PC even when not taken.
        return {1, true};
    case ARM_INS_TBB: case ARM_INS_TBH:
        return {2, true};
    case ARM_INS_SDIV: case ARM_INS_UDIV:
        return {kDivideCycles, false};
    case ARM_INS_LDRD: case ARM_INS_STRD:
        return {3, false};
    case ARM_INS_PUSH:
        // PUSH {r4-r7, lr} costs 1 + 5 = 6.
        return {1 + listWords(arm, 0), false};
    case ARM_INS_POP:
        return {1 + listWords(arm, 0), listHasPc(arm, 0)};
    case ARM_INS_STM: case ARM_INS_STMDA: case ARM_INS_STMDB: case ARM_INS_STMIB:
        return {1 + listWords(arm, 1), false};
    case ARM_INS_LDM: case ARM_INS_LDMDA: case ARM_INS_LDMDB: case ARM_INS_LDMIB:
        // LDM r0!, {r1-r3} costs 1 + 3 = 4, and is a branch only when PC is in the list.
        return {1 + listWords(arm, 1), listHasPc(arm, 1)};
    case ARM_INS_VPUSH: case ARM_INS_VPOP:
        return {1 + listWords(arm, 0), false};
    case ARM_INS_VLDMIA: case ARM_INS_VLDMDB: case ARM_INS_VSTMIA: case ARM_INS_VSTMDB:
        return {1 + listWords(arm, 1), false};
    case ARM_INS_VSTR:
        return {2, false};
    case ARM_INS_VMLA: case ARM_INS_VMLS: case ARM_INS_VNMLA: case ARM_INS_VNMLS:
    case ARM_INS_VFMA: case ARM_INS_VFMS: case ARM_INS_VFNMA: case ARM_INS_VFNMS:
        return {3, false};
    case ARM_INS_VDIV: case ARM_INS_VSQRT:
        return {14, false};
    case ARM_INS_VMOV: {
        int core = 0;
        // Only r0..r12 count, so VMOV d0, r0, r1 costs 2 and VMOV s0, r0 costs 1.
        for (int i = 0; i < arm.op_count; ++i)
            if (arm.operands[i].type == ARM_OP_REG && arm.operands[i].reg >= ARM_REG_R0 &&
                arm.operands[i].reg <= ARM_REG_R12)
                ++core;
        return {core == 2 ? 2u : 1u, false};
    }
    case ARM_INS_ISB:
        return {1 + kBranchRefillCycles, false};
    default:
        break;
    }
    // A load with PC as its destination (LDR pc) ends the block as a branch.
    if (isLoadSingle(insn.id))
        return {pipelined ? 1u : 2u, destPc};
    if (isStoreSingle(insn.id))
        return {1, false};
    // Everything else (data processing, moves, compares, shifts, extends, bit fields,
    // saturation, multiplies and MACs, IT, NOP, hints, MRS/MSR, CPS, DMB/DSB and the
    // single-cycle VFP operations): 1; a write of PC (MOV pc, ADD pc) is a branch.
    bool compares = insn.id == ARM_INS_CMP || insn.id == ARM_INS_CMN || insn.id == ARM_INS_TST ||
                    insn.id == ARM_INS_TEQ;
    // Compares write no register, so a PC in operand 0 does not make them branches.
    return {1, destPc && !compares};
}

// Pushes one beforeByHalfword entry per halfword, so cyclesBefore can index by offset >> 1: a
// 4-byte instruction that starts after 3 cycles pushes 3 twice.
void add(BlockCost& out, uint32_t offset, uint32_t size, uint32_t cycles) {
    out.instructions.push_back({uint16_t(offset), uint8_t(size), uint8_t(cycles), out.cycles});
    for (uint32_t i = 0; i < size / 2; ++i)
        out.beforeByHalfword.push_back(out.cycles);
    out.cycles += cycles;
}

}  // namespace

bool decodeBlock(const uint8_t* code, size_t size, uint32_t address, BlockCost& out) {
    // Resetting first keeps nothing from a previously decoded block.
    out = BlockCost{};
    out.address = address;
    out.size = uint32_t(size);
    const csh decoder = thumbDecoder();
    if (!decoder) {
        out.reason = "the disassembler did not open";
    } else {
        cs_insn* insns = nullptr;
        // A count of 0 decodes until the end of the buffer or the first bytes that fail.
        size_t count = cs_disasm(decoder, code, size, address, 0, &insns);
        bool pipelined = false;
        for (size_t i = 0; i < count; ++i) {
            const cs_insn& insn = insns[i];
            Cost cost = instructionCycles(insn, pipelined);
            // This sets the flag for the next instruction, so the block's first instruction is
            // never priced as pipelined.
            pipelined = isLoadSingle(insn.id) || isStoreSingle(insn.id);
            if (insn.mnemonic[0] == 'v')
                out.usesFpu = true;
            // It is overwritten on each instruction, so it ends up describing the last one only.
            out.endsInBranch = cost.writesPc;
            add(out, uint32_t(insn.address - address), insn.size, cost.cycles);
        }
        cs_free(insns, count);
        // undecodedOffset stays 0 when nothing decoded.
        if (!out.instructions.empty())
            out.undecodedOffset = out.instructions.back().offset + out.instructions.back().size;
        if (out.undecodedOffset >= size) {
            out.decoded = true;
            return true;
        }
        out.reason = "bytes that are no Thumb-2 instruction";
    }
    // The rest: 1 cycle per halfword.
    out.endsInBranch = false;
    uint32_t offset = out.undecodedOffset;
    // With size 10 and undecodedOffset 4, halfwords 4, 6 and 8 add 3 cycles; with size 11, one
    // more is added at 10 for the odd byte.
    for (; offset + 2 <= size; offset += 2)
        add(out, offset, 2, 1);
    if (offset < size)
        add(out, offset, 2, 1);  // an odd byte at the end, as a halfword
    return false;
}

bool FlashAccelerator::lookup(uint32_t line, bool icache) {
    if (!icache)
        return false;
    uint32_t index = line % kLines;
    bool hit = valid_[index] && tags_[index] == line;
    tags_[index] = line;
    valid_[index] = true;
    return hit;
}

uint32_t FlashAccelerator::fetchBlock(uint32_t address, uint32_t size, uint32_t latency, bool icache,
                                      bool prefetch) {
    // An empty block touches no line, costs nothing and leaves the cache as it was.
    if (size == 0)
        return 0;
    uint32_t first = address / kLineBytes;
    uint32_t last = (address + size - 1) / kLineBytes;
    uint32_t extra = lookup(first, icache) ? 0 : latency;
    for (uint32_t line = first + 1; line <= last; ++line)
        if (!lookup(line, icache) && !prefetch)
            extra += latency;
    return extra;
}

void FlashAccelerator::reset() {
    // Tags are kept; valid bits alone decide whether a lookup hits.
    for (uint32_t i = 0; i < kLines; ++i)
        valid_[i] = false;
}

}  // namespace sim
