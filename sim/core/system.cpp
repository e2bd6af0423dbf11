/*
 * Sets the reset values and write filters of the flash interface, power control and system control
 * block. Each constructor presets its fixed words and attaches itself to the chip. Each writeWord
 * masks or drops a value before the base RegisterFile stores it.
 */
#include "system.h"

#include "stm32f4xx.h"

namespace sim {

Flash::Flash(Chip& chip) : RegisterFile(chip, "FLASH", FLASH_R_BASE, 0x400) {
    word(offsetof(FLASH_TypeDef, CR)) = FLASH_CR_LOCK;
    word(offsetof(FLASH_TypeDef, OPTCR)) = 0x0FFFAAED;  // as shipped
    chip.attach(*this);
}

void Flash::writeWord(uint32_t offset, uint32_t value) {
    if (offset == offsetof(FLASH_TypeDef, ACR))  // latency, prefetch, caches (the cache resets read 0)
        value &= FLASH_ACR_LATENCY | FLASH_ACR_PRFTEN | FLASH_ACR_ICEN | FLASH_ACR_DCEN;
    // Registers other than ACR are stored exactly as written.
    RegisterFile::writeWord(offset, value);
}

Pwr::Pwr(Chip& chip) : RegisterFile(chip, "PWR", PWR_BASE, 0x400) {
    word(offsetof(PWR_TypeDef, CSR)) = PWR_CSR_VOSRDY;
    chip.attach(*this);
}

void Pwr::writeWord(uint32_t offset, uint32_t value) {
    // Dropping CSR writes leaves VOSRDY, set at construction, as it is.
    if (offset == offsetof(PWR_TypeDef, CSR)) return;  // flags only
    RegisterFile::writeWord(offset, value);
}

Scb::Scb(Chip& chip) : RegisterFile(chip, "SCB", SCB_BASE, sizeof(SCB_Type)) {
    word(offsetof(SCB_Type, CPUID)) = 0x410FC241;  // Cortex-M4 r0p1
    chip.attach(*this);
}

uint32_t Scb::readWord(uint32_t offset) {
    if (offset == offsetof(SCB_Type, AIRCR))  // reads its key inverted
        return 0xFA050000u | (reg(offset) & ~SCB_AIRCR_VECTKEYSTAT);
    return RegisterFile::readWord(offset);
}

void Scb::writeWord(uint32_t offset, uint32_t value) {
    switch (offset) {
    case offsetof(SCB_Type, CPUID):
        return;
    case offsetof(SCB_Type, AIRCR):
        // Without the key, the whole write is dropped. With the key, only PRIGROUP is stored, so
        // the key itself is not kept.
        if ((value & SCB_AIRCR_VECTKEYSTAT) != SCB_AIRCR_VECTKEY) return;
        value &= SCB_AIRCR_PRIGROUP;  // reset requests are not modelled
        break;
    case offsetof(SCB_Type, VTOR):
        // The low 7 bits are dropped, which keeps the vector table 128-byte aligned.
        value &= 0xFFFFFF80u;
        break;
    case offsetof(SCB_Type, CPACR):
        value &= 0x00F00000u;  // CP10 and CP11
        break;
    }
    RegisterFile::writeWord(offset, value);
}

}  // namespace sim
