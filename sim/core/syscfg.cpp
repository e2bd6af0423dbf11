#include "syscfg.h"

#include "rcc.h"
#include "stm32f4xx_bits.h"

namespace sim {

namespace {
constexpr uint32_t MEMRMP = 0x00, PMC = 0x04, EXTICR1 = 0x08, EXTICR4 = 0x14, CMPCR = 0x20;
}

Syscfg::Syscfg(Board& board) : RegisterFile(board, "SYSCFG", 0x40013800u, 0x400) { board.attach(*this); }

void Syscfg::writeWord(uint32_t offset, uint32_t value) {
    if (!(board_.rcc().reg(0x44) & RCC_APB2ENR_SYSCFGEN)) return;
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
