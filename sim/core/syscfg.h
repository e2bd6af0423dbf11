// System configuration controller: the routing of GPIO ports to the external interrupt
// lines (EXTICR1-4), memory remap, and the compensation cell. Like the chip, it ignores
// writes while its clock (RCC APB2ENR SYSCFGEN) is off.
#pragma once
#include "register_file.h"
#include "stm32f4xx.h"

namespace sim {

class Syscfg : public RegisterFile {
public:
    explicit Syscfg(Chip& chip);

    // The port (0 = A, 1 = B, ...) whose pin of the same number drives line 0 to 15.
    int extiPort(int line) const { return int((reg(offsetof(SYSCFG_TypeDef, EXTICR) + 4 * uint32_t(line / 4)) >> (4 * (line % 4))) & 0xF); }

protected:
    void writeWord(uint32_t offset, uint32_t value) override;
};

}  // namespace sim
