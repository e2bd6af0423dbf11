// A peripheral on APB1 that has its bit in RCC APB1ENR (its clock) and APB1RSTR (its
// reset): on the bus from the start, reset whenever the firmware sets its reset bit.
#pragma once
#include "board.h"
#include "rcc.h"
#include "stm32f4xx.h"

namespace sim {

class Apb1Peripheral : public Peripheral {
protected:
    Apb1Peripheral(Board& board, const char* name, uint32_t base, uint32_t enableBit)
        : Peripheral(board, name, base, 0x400), enableBit_(enableBit) {
        board.attach(*this);
        board.rcc().onReset(offsetof(RCC_TypeDef, APB1RSTR), enableBit, [this] { reset(); });
    }

    // The registers as after a reset of the peripheral.
    virtual void reset() = 0;
    bool clocked() const { return board_.rcc().clockEnabled(offsetof(RCC_TypeDef, APB1ENR), enableBit_); }

private:
    uint32_t enableBit_;
};

}  // namespace sim
