/*
 * SYSCFG writes go through writeWord. It drops them while RCC APB2ENR SYSCFGEN is clear, and
 * otherwise keeps only each register's defined bits. Writes to other offsets are ignored.
 */
#include "syscfg.h"

#include "rcc.h"
#include "stm32f4xx.h"

namespace sim {

namespace {
constexpr uint32_t MEMRMP = offsetof(SYSCFG_TypeDef, MEMRMP), PMC = offsetof(SYSCFG_TypeDef, PMC),
                   EXTICR1 = offsetof(SYSCFG_TypeDef, EXTICR[0]), EXTICR4 = offsetof(SYSCFG_TypeDef, EXTICR[3]),
                   CMPCR = offsetof(SYSCFG_TypeDef, CMPCR);
}

Syscfg::Syscfg(Chip& chip) : RegisterFile(chip, "SYSCFG", SYSCFG_BASE, 0x400) { chip.attach(*this); }

void Syscfg::writeWord(uint32_t offset, uint32_t value) {
    if (!(chip_.rcc().reg(offsetof(RCC_TypeDef, APB2ENR)) & RCC_APB2ENR_SYSCFGEN)) return;
    // EXTICR1 to EXTICR4 keep their low 16 bits, four bits per line. CMPCR keeps its power-down
    // bit together with READY, or reads 0.
    if (offset == MEMRMP)
        word(offset) = value & SYSCFG_MEMRM_MEM_MODE_Msk;
    else if (offset == PMC)
        word(offset) = value & SYSCFG_PMC_MII_RMII_SEL_Msk;
    else if (offset >= EXTICR1 && offset <= EXTICR4)
        word(offset) = value & 0xFFFFu;
    else if (offset == CMPCR)  // the cell is ready as soon as it is powered
        word(offset) = (value & SYSCFG_CMPCR_CMP_PD) ? (SYSCFG_CMPCR_CMP_PD | SYSCFG_CMPCR_READY) : 0;
}

}  // namespace sim
