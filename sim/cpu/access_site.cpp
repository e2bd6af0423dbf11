/*
 * Finds which load or store in a block of Thumb-2 code made a given memory access. memoryOperands
 * decodes the block once through the shared Thumb decoder and keeps one MemoryOperand per load or
 * store: the first memory operand of a single transfer, or the base register and list size of a
 * multiple transfer. findAccess then evaluates those operands with the core registers at the time
 * of the access, turns each into a byte range, and returns the first range that holds the access
 * address. A later call can pass a higher `from` to go on searching the same list.
 */
#include "access_site.h"

#include "cpu/thumb.h"

namespace sim {

namespace {

// Maps Capstone register ids to core numbers 0..15, relying on R0..R12 being consecutive in
// Capstone's enumeration; anything else, FP registers and "no register" included, gives -1, which
// marks a base or index as absent.
int coreRegister(int reg) {
    if (reg >= ARM_REG_R0 && reg <= ARM_REG_R12) return reg - ARM_REG_R0;
    if (reg == ARM_REG_SP) return 13;
    if (reg == ARM_REG_LR) return 14;
    if (reg == ARM_REG_PC) return 15;
    return -1;
}

// A VLDR or VSTR of an S register moves 4 bytes; one of a D register moves 8.
bool singleRegister(int reg) { return reg >= ARM_REG_S0 && reg <= ARM_REG_S31; }

// Bytes a load or store single reaches.
uint32_t singleReach(const cs_insn& insn) {
    const cs_arm& arm = insn.detail->arm;
    switch (insn.id) {
    case ARM_INS_LDRB: case ARM_INS_STRB: case ARM_INS_LDRSB: case ARM_INS_LDREXB: case ARM_INS_STREXB:
    case ARM_INS_LDRBT: case ARM_INS_STRBT: case ARM_INS_LDRSBT: case ARM_INS_TBB:
        return 1;
    case ARM_INS_LDRH: case ARM_INS_STRH: case ARM_INS_LDRSH: case ARM_INS_LDREXH: case ARM_INS_STREXH:
    case ARM_INS_LDRHT: case ARM_INS_STRHT: case ARM_INS_LDRSHT: case ARM_INS_TBH:
        return 2;
    case ARM_INS_LDRD: case ARM_INS_STRD: case ARM_INS_LDREXD: case ARM_INS_STREXD:
        return 8;
    case ARM_INS_VLDR: case ARM_INS_VSTR:
        // VLDR s0 gives 4 and VLDR d0 gives 8; with no operands the answer is 8.
        return arm.op_count && arm.operands[0].type == ARM_OP_REG && singleRegister(arm.operands[0].reg) ? 4 : 8;
    default:
        return 4;
    }
}

// Stores beyond the singles: doubles and multiple transfers.
bool isStore(unsigned id) {
    switch (id) {
    case ARM_INS_STRD: case ARM_INS_STREXD: case ARM_INS_STM: case ARM_INS_STMDB: case ARM_INS_PUSH:
    case ARM_INS_VSTMIA: case ARM_INS_VSTMDB: case ARM_INS_VPUSH:
        return true;
    default:
        return isStoreSingle(id);
    }
}

// Sets `below` for transfers that end just under the base (decrement-before and PUSH) and
// `stackBase` for PUSH/POP, whose base is SP and whose register list starts at operand 0. Any
// other instruction returns false with both flags cleared.
bool multiple(unsigned id, bool& below, bool& stackBase) {
    stackBase = false;
    below = false;
    switch (id) {
    case ARM_INS_PUSH: case ARM_INS_VPUSH:
        below = stackBase = true;
        return true;
    case ARM_INS_POP: case ARM_INS_VPOP:
        stackBase = true;
        return true;
    case ARM_INS_LDMDB: case ARM_INS_STMDB: case ARM_INS_VLDMDB: case ARM_INS_VSTMDB:
        below = true;
        return true;
    case ARM_INS_LDM: case ARM_INS_STM: case ARM_INS_VLDMIA: case ARM_INS_VSTMIA:
        return true;
    default:
        return false;
    }
}

}  // namespace

std::vector<MemoryOperand> memoryOperands(const uint8_t* code, size_t size, uint32_t address) {
    std::vector<MemoryOperand> operands;
    const csh handle = thumbDecoder();
    if (!handle) return operands;
    cs_insn* insn = cs_malloc(handle);
    const uint8_t* p = code;
    uint64_t pc = address;
    // cs_disasm_iter advances p, size and pc, and stops at the first bytes it cannot decode;
    // nothing after them is recorded.
    while (size && cs_disasm_iter(handle, &p, &size, &pc, insn)) {
        const cs_arm& arm = insn->detail->arm;
        MemoryOperand op;
        // The offset is held in 16 bits, so it is only meaningful for blocks under 64 KiB.
        op.offset = uint16_t(insn->address - address);
        op.store = isStore(insn->id);
        bool below, stackBase;
        if (multiple(insn->id, below, stackBase)) {
            // LDM/STM name the base in operand 0 and list registers from operand 1; PUSH/POP imply
            // SP and list from operand 0.
            op.base = int8_t(stackBase ? 13 : coreRegister(arm.operands[0].reg));
            // PUSH {r4-r7, lr} lists 5 words, so it reaches 20 bytes below SP.
            op.reach = 4 * listWords(arm, stackBase ? 0 : 1);
            op.below = below;
            operands.push_back(op);
            continue;
        }
        // Only the first memory operand is kept; an instruction without one adds nothing to the
        // list.
        for (int i = 0; i < arm.op_count; ++i) {
            const cs_arm_op& o = arm.operands[i];
            if (o.type != ARM_OP_MEM) continue;
            op.base = int8_t(coreRegister(o.mem.base));
            op.index = int8_t(coreRegister(o.mem.index));
            // Capstone 4 gives a Thumb-2 index's shift as the operand's shifter.
            op.shift = uint8_t(o.mem.lshift ? o.mem.lshift : o.shift.type == ARM_SFT_LSL ? o.shift.value : 0);
            // The index is subtracted when Capstone gives a negative scale, or when an index
            // register is present and the operand is marked subtracted.
            op.subtractIndex = o.mem.scale < 0 || (op.index >= 0 && o.subtracted);
            op.displacement = o.mem.disp;
            op.reach = singleReach(*insn);
            operands.push_back(op);
            break;
        }
    }
    cs_free(insn, 1);
    return operands;
}

int findAccess(const std::vector<MemoryOperand>& operands, size_t from, uint32_t blockAddress,
               const uint32_t (&registers)[16], uint32_t access, bool store) {
    for (size_t i = from; i < operands.size(); ++i) {
        const MemoryOperand& op = operands[i];
        // Operands without a base register, and those transferring in the other direction, cannot
        // be the access.
        if (op.base < 0 || op.store != store) continue;
        const uint32_t at = blockAddress + op.offset;
        // A literal's base is the instruction's address plus 4, word-aligned.
        uint32_t first = op.base == 15 ? ((at + 4) & ~3u) : registers[op.base];
        if (op.index >= 0) {
            // With r2 = 3 and a shift of 2, the index adds 12.
            const uint32_t scaled = registers[op.index] << op.shift;
            first = op.subtractIndex ? first - scaled : first + scaled;
        }
        first += uint32_t(op.displacement);
        // A PUSH of 5 words with SP = 0x20001000 starts at 0x20000FEC.
        if (op.below) first -= op.reach;
        // The unsigned difference wraps to a large value when access is below first, so one
        // compare tests first <= access < first + reach; with first 0x20000FEC, reach 20 and
        // access 0x20000FFC, the difference is 16, which matches.
        if (access - first < op.reach) return int(i);
    }
    return -1;
}

}  // namespace sim
