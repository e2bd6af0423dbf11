/*
 * Opens one Capstone decoder for M-class Thumb code per thread, and sorts decoded instructions by
 * their ids into single loads and single stores, along with the words a register list moves.
 */
#include "cpu/thumb.h"

namespace sim {

namespace {

struct Decoder {
    csh handle = 0;
    bool open = false;
    Decoder() {
        open = cs_open(CS_ARCH_ARM, cs_mode(CS_MODE_THUMB | CS_MODE_MCLASS), &handle) == CS_ERR_OK;
        if (open)
            cs_option(handle, CS_OPT_DETAIL, CS_OPT_ON);
    }
    ~Decoder() {
        if (open)
            cs_close(&handle);
    }
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;
};

}  // namespace

csh thumbDecoder() {
    // Opened on the first call in each thread and closed when that thread ends; a failed open
    // yields handle 0 on every call.
    static thread_local Decoder decoder;
    return decoder.open ? decoder.handle : 0;
}

bool isLoadSingle(unsigned id) {
    switch (id) {
    case ARM_INS_LDR: case ARM_INS_LDRB: case ARM_INS_LDRH: case ARM_INS_LDRSB: case ARM_INS_LDRSH:
    case ARM_INS_LDRT: case ARM_INS_LDRBT: case ARM_INS_LDRHT: case ARM_INS_LDRSBT: case ARM_INS_LDRSHT:
    case ARM_INS_LDREX: case ARM_INS_LDREXB: case ARM_INS_LDREXH: case ARM_INS_VLDR:
        return true;
    default:
        return false;
    }
}

bool isStoreSingle(unsigned id) {
    switch (id) {
    case ARM_INS_STR: case ARM_INS_STRB: case ARM_INS_STRH:
    case ARM_INS_STRT: case ARM_INS_STRBT: case ARM_INS_STRHT:
    case ARM_INS_STREX: case ARM_INS_STREXB: case ARM_INS_STREXH: case ARM_INS_VSTR:
        return true;
    default:
        return false;
    }
}

uint32_t listWords(const cs_arm& arm, int first) {
    uint32_t words = 0;
    for (int i = first; i < arm.op_count; ++i) {
        if (arm.operands[i].type != ARM_OP_REG)
            continue;
        int reg = arm.operands[i].reg;
        // A double-precision D register is 64 bits, so it counts as two words: {r0, d1} gives 3.
        words += reg >= ARM_REG_D0 && reg <= ARM_REG_D31 ? 2 : 1;
    }
    return words;
}

}  // namespace sim
