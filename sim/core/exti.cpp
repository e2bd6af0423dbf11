#include "exti.h"

#include "gpio.h"
#include "nvic.h"
#include "stm32f4xx.h"
#include "syscfg.h"

namespace sim {

namespace {
constexpr uint32_t IMR = offsetof(EXTI_TypeDef, IMR), EMR = offsetof(EXTI_TypeDef, EMR),
                   RTSR = offsetof(EXTI_TypeDef, RTSR), FTSR = offsetof(EXTI_TypeDef, FTSR),
                   SWIER = offsetof(EXTI_TypeDef, SWIER), PR = offsetof(EXTI_TypeDef, PR);
constexpr uint32_t kLineMask = (1u << Exti::kLines) - 1;
// Interrupts of lines 16 to 22: PVD, RTC alarm, USB FS wake-up, Ethernet wake-up,
// USB HS wake-up, tamper and time stamp, RTC wake-up.
constexpr int kUpperIrqs[7] = {PVD_IRQn,      RTC_Alarm_IRQn,  OTG_FS_WKUP_IRQn, ETH_WKUP_IRQn,
                               OTG_HS_WKUP_IRQn, TAMP_STAMP_IRQn, RTC_WKUP_IRQn};
}  // namespace

Exti::Exti(Chip& chip, Syscfg& syscfg) : RegisterFile(chip, "EXTI", EXTI_BASE, 0x400), syscfg_(syscfg) {
    chip.attach(*this);
    for (int port = 0; port < 5; ++port) {
        watches_[port].exti = this;
        watches_[port].port = port;
        chip.gpio(char('A' + port)).listen(watches_[port]);
    }
}

void Exti::PortWatch::pinRun(const PinRun& run) {
    if (run.mask & exti->watchedPins(port)) PinListener::pinRun(run);
}

// The pins of a port whose lines are routed to it, unmasked and watch an edge: only
// changes of these can raise anything.
uint32_t Exti::watchedPins(int port) const {
    uint32_t lines = (reg(RTSR) | reg(FTSR)) & reg(IMR) & 0xFFFFu;
    for (uint32_t m = lines; m; m &= m - 1) {
        int line = __builtin_ctz(m);
        if (syscfg_.extiPort(line) != port) lines &= ~(1u << line);
    }
    return lines;
}

int Exti::irqOfLine(int line) {
    if (line < 5) return EXTI0_IRQn + line;
    if (line < 10) return EXTI9_5_IRQn;
    if (line < 16) return EXTI15_10_IRQn;
    return kUpperIrqs[line - 16];
}

uint32_t Exti::readCost(uint32_t offset) const { return offset == PR ? kStatusReadCost : 0; }

void Exti::pinsChanged(int port, uint16_t before, uint16_t after) {
    const uint32_t changed = uint32_t(before ^ after) & watchedPins(port);
    if (!changed) return;
    uint32_t triggered = 0;
    for (uint32_t m = changed; m; m &= m - 1) {
        int line = __builtin_ctz(m);
        bool rising = (after >> line) & 1;
        if (reg(rising ? RTSR : FTSR) & (1u << line)) triggered |= 1u << line;
    }
    if (triggered) raise(triggered);
}

void Exti::raise(uint32_t lines) {
    // Only lines with their interrupt unmasked become pending; events (EMR) only wake the
    // processor, which the model does not need.
    lines &= reg(IMR);
    if (!lines) return;
    word(PR) |= lines;
    updateRequests();
}

void Exti::updateRequests() {
    uint32_t active = reg(PR) & reg(IMR);
    bool level[Nvic::kIrqs] = {};
    for (int line = 0; line < kLines; ++line)
        if (active & (1u << line)) level[irqOfLine(line)] = true;
    for (int line = 0; line < kLines; ++line) {
        int irq = irqOfLine(line);
        chip_.nvic().setLine(irq, level[irq]);
    }
}

void Exti::writeWord(uint32_t offset, uint32_t value) {
    value &= kLineMask;
    switch (offset) {
    case PR:  // cleared by writing 1; the software trigger of a cleared line goes too
        word(PR) &= ~value;
        word(SWIER) &= ~value;
        break;
    case SWIER: {  // a 0-to-1 change of a bit triggers its line
        uint32_t rise = value & ~reg(SWIER);
        word(SWIER) |= value;
        raise(rise);
        break;
    }
    case IMR:
    case EMR:
    case RTSR:
    case FTSR:
        word(offset) = value;
        break;
    default:
        return;
    }
    updateRequests();
}

}  // namespace sim
