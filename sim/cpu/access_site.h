// Which instruction of a block made a memory access. The emulator learns the address of a
// peripheral access or a fault, but not the instruction; the block's load and store
// operands, evaluated with the registers at the access, tell it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace sim {

struct MemoryOperand {
    uint16_t offset;       // of the instruction from the block start
    int8_t base = -1;      // core register numbers, -1 for none (15: the PC, literal)
    int8_t index = -1;
    uint8_t shift = 0;     // of the index register
    bool subtractIndex = false;
    int32_t displacement = 0;
    uint32_t reach = 0;    // bytes from the first address
    bool below = false;    // a multiple transfer below the base (DB, PUSH)
    bool store = false;
};

// The load and store operands of size bytes of Thumb-2 code at address.
std::vector<MemoryOperand> memoryOperands(const uint8_t* code, size_t size, uint32_t address);

// Index of the first load (or store) operand from `from` on whose bytes, with the core
// registers r0..r15 (for r15 the instruction's own address is used), hold `access`; -1 when
// none does.
int findAccess(const std::vector<MemoryOperand>& operands, size_t from, uint32_t blockAddress,
               const uint32_t (&registers)[16], uint32_t access, bool store);

}  // namespace sim
