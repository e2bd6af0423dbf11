// External interrupt/event controller. Lines 0 to 15 watch the GPIO pin of their number on
// the port SYSCFG routes to them; a selected edge (RTSR/FTSR) on a line whose interrupt is
// unmasked (IMR) sets its pending bit (PR), as does a software trigger (SWIER). A pending,
// unmasked line holds its NVIC interrupt request up until the firmware clears the bit by
// writing 1 to it.
#pragma once
#include "gpio.h"
#include "register_file.h"
#include "stm32f4xx.h"

namespace sim {

class Syscfg;

class Exti : public RegisterFile {
public:
    Exti(Chip& chip, Syscfg& syscfg);

    static constexpr int kLines = 23;
    uint32_t pending() const { return reg(offsetof(EXTI_TypeDef, PR)); }
    // The device interrupt a line requests (EXTI0 = 6, ..., EXTI2 = 8, ..., EXTI15_10 = 40).
    static int irqOfLine(int line);

    uint32_t readCost(uint32_t offset) const override;

protected:
    void writeWord(uint32_t offset, uint32_t value) override;

private:
    void pinsChanged(int port, uint16_t before, uint16_t after);
    uint32_t watchedPins(int port) const;
    void raise(uint32_t lines);
    void updateRequests();

    // The lines' view of one port.
    struct PortWatch : PinListener {
        Exti* exti = nullptr;
        int port = 0;
        void pinsChanged(Cycles, uint16_t before, uint16_t after) override { exti->pinsChanged(port, before, after); }
        void pinRun(const PinRun& run) override;
    };

    Syscfg& syscfg_;
    PortWatch watches_[5];
};

}  // namespace sim
