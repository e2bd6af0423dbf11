// Reset and clock control: oscillators, the main and I2S PLLs, the clock switch and the
// bus prescalers, and the clock frequencies that follow from them.
#pragma once
#include <functional>
#include <vector>

#include "chip.h"
#include "stm32f4xx.h"

namespace sim {

class Rcc : public Peripheral {
public:
    explicit Rcc(Chip& chip);

    uint32_t read(uint32_t offset, uint32_t size) override;
    void write(uint32_t offset, uint32_t value, uint32_t size) override;
    uint32_t readCost(uint32_t offset) const override;

    // Frequencies in Hz that follow from the registers as they stand.
    double sysclkHz() const;
    double hclkHz() const;
    double pclk1Hz() const;
    double pclk2Hz() const;
    double apb1TimerHz() const;  // TIM2-7, TIM12-14
    double apb2TimerHz() const;  // TIM1, TIM8-11
    double pllVcoHz() const;
    double pll48Hz() const;
    double i2sHz() const;  // 0 while the I2S PLL is not locked

    uint32_t reg(uint32_t offset) const { return regs_[offset / 4]; }

    // Peripheral resets and clock gates, for the peripherals' models: `fn` runs when the
    // bit `mask` of the reset register at `rstrOffset` (AHB1RSTR 0x10 ... APB2RSTR 0x24)
    // is set.
    void onReset(uint32_t rstrOffset, uint32_t mask, std::function<void()> fn);
    bool clockEnabled(uint32_t enrOffset, uint32_t mask) const { return (reg(enrOffset) & mask) != 0; }

private:
    struct ResetListener {
        uint32_t offset, mask;
        std::function<void()> fn;
    };
    std::vector<ResetListener> resetListeners_;

    double pllInputHz() const;
    void updateCr(uint32_t value);
    void setReady(uint32_t bit, bool on);
    void scheduleLock(uint32_t readyBit, uint32_t onBit, Scheduler::EventId* ev);

    static constexpr uint32_t kWords = sizeof(RCC_TypeDef) / 4;
    uint32_t regs_[kWords] = {};
    uint32_t crReadsSinceHseOn_ = 0;
    Scheduler::EventId hseEvent_ = 0, pllEvent_ = 0, i2sEvent_ = 0;
};

}  // namespace sim
