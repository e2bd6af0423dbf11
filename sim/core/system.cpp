#include "system.h"

namespace sim {

Flash::Flash(Board& board) : RegisterFile(board, "FLASH", 0x40023C00, 0x400) {
    word(0x10) = 0x80000000;  // CR: locked
    word(0x14) = 0x0FFFAAED;  // OPTCR as shipped
    board.attach(*this);
}

void Flash::writeWord(uint32_t offset, uint32_t value) {
    if (offset == 0x00) value &= 0x0707;  // ACR: latency, prefetch, caches (the cache resets read 0)
    RegisterFile::writeWord(offset, value);
}

Pwr::Pwr(Board& board) : RegisterFile(board, "PWR", 0x40007000, 0x400) {
    word(0x04) = 0x00004000;  // CSR: VOSRDY
    board.attach(*this);
}

void Pwr::writeWord(uint32_t offset, uint32_t value) {
    if (offset == 0x04) return;  // CSR holds flags only
    RegisterFile::writeWord(offset, value);
}

Scb::Scb(Board& board) : RegisterFile(board, "SCB", 0xE000ED00, 0x90) {
    word(0x00) = 0x410FC241;
    board.attach(*this);
}

uint32_t Scb::readWord(uint32_t offset) {
    if (offset == 0x0C) return 0xFA050000u | (reg(0x0C) & 0xFFFF);  // AIRCR reads its key inverted
    return RegisterFile::readWord(offset);
}

void Scb::writeWord(uint32_t offset, uint32_t value) {
    switch (offset) {
    case 0x00:
        return;
    case 0x0C:
        if ((value >> 16) != 0x05FA) return;
        value &= 0x0700;  // PRIGROUP; reset requests are not modelled
        break;
    case 0x08:
        value &= 0xFFFFFF80u;
        break;
    case 0x88:
        value &= 0x00F00000u;
        break;
    }
    RegisterFile::writeWord(offset, value);
}

}  // namespace sim
