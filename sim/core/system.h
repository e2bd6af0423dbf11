// Flash interface, power control, system control block and system timer.
#pragma once
#include "register_file.h"
#include "stm32f4xx.h"

namespace sim {

class Flash : public RegisterFile {
public:
    explicit Flash(Chip& chip);
    uint32_t acr() const { return reg(offsetof(FLASH_TypeDef, ACR)); }
    uint32_t latency() const { return acr() & FLASH_ACR_LATENCY; }

protected:
    void writeWord(uint32_t offset, uint32_t value) override;
};

class Pwr : public RegisterFile {
public:
    explicit Pwr(Chip& chip);

protected:
    void writeWord(uint32_t offset, uint32_t value) override;
};

// SCB from CPUID to CPACR. AIRCR takes a write only with its key; CPUID is fixed.
class Scb : public RegisterFile {
public:
    explicit Scb(Chip& chip);
    uint32_t vtor() const { return reg(offsetof(SCB_Type, VTOR)); }
    uint32_t cpacr() const { return reg(offsetof(SCB_Type, CPACR)); }
    // The bits of an exception priority that decide preemption (the group priority), by
    // AIRCR's PRIGROUP.
    uint32_t priorityGroupMask() const {
        const uint32_t group = (reg(offsetof(SCB_Type, AIRCR)) & SCB_AIRCR_PRIGROUP_Msk) >> SCB_AIRCR_PRIGROUP_Pos;
        return 0xFFu & ~((2u << group) - 1u);
    }

protected:
    uint32_t readWord(uint32_t offset) override;
    void writeWord(uint32_t offset, uint32_t value) override;
};

// The system timer is never started by the firmware; its registers are kept.
class SysTickTimer : public RegisterFile {
public:
    explicit SysTickTimer(Chip& chip) : RegisterFile(chip, "SysTick", SysTick_BASE, sizeof(SysTick_Type)) { chip.attach(*this); }
};

}  // namespace sim
