// A peripheral on APB1 that has its bit in RCC APB1ENR (its clock) and APB1RSTR (its
// reset): on the bus from the start, reset whenever the firmware sets its reset bit.
#pragma once
#include "chip.h"
#include "rcc.h"
#include "stm32f4xx.h"

namespace sim {

class Apb1Peripheral : public Peripheral {
protected:
    Apb1Peripheral(Chip& chip, const char* name, uint32_t base, uint32_t enableBit)
        : Peripheral(chip, name, base, 0x400), enableBit_(enableBit) {
        chip.attach(*this);
        chip.rcc().onReset(offsetof(RCC_TypeDef, APB1RSTR), enableBit, [this] { reset(); });
    }

    // The registers as after a reset of the peripheral.
    virtual void reset() = 0;
    bool clocked() const { return chip_.rcc().clockEnabled(offsetof(RCC_TypeDef, APB1ENR), enableBit_); }

private:
    uint32_t enableBit_;
};

}  // namespace sim
