/*
 * Models the clock controller's registers and the frequencies derived from them. Writes to CR turn
 * oscillators and PLLs on or off. Their ready flags are set later, by scheduler events or, as an
 * option, after a count of CR reads. CFGR's switch status follows the requested source only if
 * that source is ready when CFGR is written. Other peripheral models ask for the frequencies
 * (sysclkHz and its derivatives) and register callbacks that fire when a reset bit rises.
 */
#include "rcc.h"

#include "stm32f4xx.h"

namespace sim {

namespace {
// Offsets from the CMSIS struct, so indexes into regs_ match firmware accesses.
constexpr uint32_t CR = offsetof(RCC_TypeDef, CR), PLLCFGR = offsetof(RCC_TypeDef, PLLCFGR),
                   CFGR = offsetof(RCC_TypeDef, CFGR), PLLI2SCFGR = offsetof(RCC_TypeDef, PLLI2SCFGR);
constexpr double kHsiHz = 16e6, kHseHz = 8e6;
// Bits of CR the firmware may write (the ready flags and calibration are read-only).
constexpr uint32_t kCrWritable = RCC_CR_HSION | RCC_CR_HSITRIM | RCC_CR_HSEON | RCC_CR_HSEBYP |
                                 RCC_CR_CSSON | RCC_CR_PLLON | RCC_CR_PLLI2SON;
}  // namespace

Rcc::Rcc(Chip& chip) : Peripheral(chip, "RCC", RCC_BASE, 0x400) {
    regs_[CR / 4] = 0x00000083;
    regs_[PLLCFGR / 4] = 0x24003010;
    regs_[offsetof(RCC_TypeDef, AHB1ENR) / 4] = 0x00100000;  // the CCM data RAM clock on
    regs_[offsetof(RCC_TypeDef, AHB1LPENR) / 4] = 0x7E6791FF;
    regs_[offsetof(RCC_TypeDef, AHB2LPENR) / 4] = 0x000000F1;
    regs_[offsetof(RCC_TypeDef, AHB3LPENR) / 4] = 0x00000001;
    regs_[offsetof(RCC_TypeDef, APB1LPENR) / 4] = 0x36FEC9FF;
    regs_[offsetof(RCC_TypeDef, APB2LPENR) / 4] = 0x00075F33;
    regs_[offsetof(RCC_TypeDef, CSR) / 4] = 0x0E000000;
    regs_[PLLI2SCFGR / 4] = 0x20003000;
    chip.attach(*this);
}

uint32_t Rcc::readCost(uint32_t offset) const {
    return (offset == CR || offset == CFGR) ? kStatusReadCost : 0;
}

void Rcc::setReady(uint32_t bit, bool on) {
    if (on)
        regs_[CR / 4] |= bit;
    else
        regs_[CR / 4] &= ~bit;
}

uint32_t Rcc::read(uint32_t offset, uint32_t size) {
    uint32_t word = offset / 4;
    if (word >= kWords) return 0;
    if ((offset & ~3u) == CR && (regs_[CR / 4] & RCC_CR_HSEON) && chip_.options().crystal &&
        chip_.options().hseReadyAtRead) {
        // When hseReadyAtRead is nonzero, HSE becomes ready on the Nth CR read after HSEON rises,
        // counted from the reset in updateCr, instead of after a time delay.
        if (++crReadsSinceHseOn_ >= chip_.options().hseReadyAtRead) setReady(RCC_CR_HSERDY, true);
    }
    return subword(regs_[word], offset, size);
}

void Rcc::updateCr(uint32_t value) {
    uint32_t old = regs_[CR / 4];
    // Read-only bits keep their old values whatever is written.
    uint32_t cr = (old & ~kCrWritable) | (value & kCrWritable);
    regs_[CR / 4] = cr;
    Scheduler& s = chip_.scheduler();
    uint32_t rose = cr & ~old, fell = old & ~cr;

    if (rose & RCC_CR_HSEON) {
        crReadsSinceHseOn_ = 0;
        if (chip_.options().crystal && !chip_.options().hseReadyAtRead)
            hseEvent_ = s.after(chip_.options().hseStartupCycles, [this] { setReady(RCC_CR_HSERDY, true); });
    }
    if (fell & RCC_CR_HSEON) {
        s.cancel(hseEvent_);
        setReady(RCC_CR_HSERDY, false);
    }
    if (rose & RCC_CR_PLLON) scheduleLock(RCC_CR_PLLRDY, RCC_CR_PLLON, &pllEvent_);
    if (fell & RCC_CR_PLLON) {
        s.cancel(pllEvent_);
        setReady(RCC_CR_PLLRDY, false);
    }
    if (rose & RCC_CR_PLLI2SON) scheduleLock(RCC_CR_PLLI2SRDY, RCC_CR_PLLI2SON, &i2sEvent_);
    if (fell & RCC_CR_PLLI2SON) {
        s.cancel(i2sEvent_);
        setReady(RCC_CR_PLLI2SRDY, false);
    }
    // Clearing HSION drops HSIRDY at once, and setting it makes HSIRDY ready at once, with no
    // startup delay.
    if (fell & RCC_CR_HSION) setReady(RCC_CR_HSIRDY, false);
    if (rose & RCC_CR_HSION) setReady(RCC_CR_HSIRDY, true);
}

void Rcc::scheduleLock(uint32_t readyBit, uint32_t onBit, Scheduler::EventId* ev) {
    *ev = chip_.scheduler().after(chip_.options().pllLockCycles, [this, readyBit, onBit, ev] {
        // A PLL turned off before the delay ends is left unlocked.
        if (!(regs_[CR / 4] & onBit)) return;
        bool fromHse = regs_[PLLCFGR / 4] & RCC_PLLCFGR_PLLSRC;
        bool inputReady = (regs_[CR / 4] & (fromHse ? RCC_CR_HSERDY : RCC_CR_HSIRDY)) != 0;
        if (inputReady)
            setReady(readyBit, true);
        else  // a PLL on a dead oscillator never locks
            scheduleLock(readyBit, onBit, ev);
    });
}

void Rcc::write(uint32_t offset, uint32_t value, uint32_t size) {
    uint32_t word = offset / 4;
    if (word >= kWords) return;
    uint32_t aligned = offset & ~3u;
    value = mergeSubword(regs_[word], offset, value, size);
    switch (aligned) {
    case CR:
        updateCr(value);
        break;
    case CFGR: {
        // The switch status follows the request once the selected source is ready.
        uint32_t sw = value & RCC_CFGR_SW;
        uint32_t sws = regs_[CFGR / 4] & RCC_CFGR_SWS;
        uint32_t cr = regs_[CR / 4];
        // Switch value 3 is never ready, so SWS keeps its old value, as it does for any source not
        // yet ready.
        bool ready = sw == 0 ? (cr & RCC_CR_HSIRDY) : sw == 1 ? (cr & RCC_CR_HSERDY) : sw == 2 ? (cr & RCC_CR_PLLRDY) : false;
        if (ready) sws = sw << RCC_CFGR_SWS_Pos;
        regs_[CFGR / 4] = (value & ~RCC_CFGR_SWS) | sws;
        break;
    }
    default: {
        // Only bits rising from 0 to 1 count, so a reset bit held set fires its listeners once,
        // and again only after it is cleared and set.
        uint32_t rose = value & ~regs_[word];
        regs_[word] = value;
        if (aligned >= offsetof(RCC_TypeDef, AHB1RSTR) && aligned <= offsetof(RCC_TypeDef, APB2RSTR) && rose)
            for (auto& l : resetListeners_)
                if (l.offset == aligned && (rose & l.mask)) l.fn();
        break;
    }
    }
}

void Rcc::onReset(uint32_t rstrOffset, uint32_t mask, std::function<void()> fn) {
    resetListeners_.push_back({rstrOffset, mask, std::move(fn)});
}

double Rcc::pllInputHz() const {
    uint32_t pll = regs_[PLLCFGR / 4];
    uint32_t m = pll & RCC_PLLCFGR_PLLM;
    // Division factors below 2 yield 0 Hz. Example: HSI at 16e6 with M = 16 gives a 1 MHz PLL
    // input.
    if (m < 2) return 0;
    double src = (pll & RCC_PLLCFGR_PLLSRC) ? kHseHz : kHsiHz;
    return src / m;
}

double Rcc::pllVcoHz() const {
    uint32_t n = (regs_[PLLCFGR / 4] & RCC_PLLCFGR_PLLN) >> RCC_PLLCFGR_PLLN_Pos;
    // Example: a 1 MHz input with N = 336 gives a 336 MHz VCO.
    return pllInputHz() * n;
}

double Rcc::pll48Hz() const {
    if (!(regs_[CR / 4] & RCC_CR_PLLRDY)) return 0;
    uint32_t q = (regs_[PLLCFGR / 4] & RCC_PLLCFGR_PLLQ) >> RCC_PLLCFGR_PLLQ_Pos;
    // Example: Q = 7 divides a 336 MHz VCO to 48 MHz. The result is 0 before lock or when Q is
    // below 2.
    return q < 2 ? 0 : pllVcoHz() / q;
}

double Rcc::sysclkHz() const {
    // The frequency follows SWS, the switch in effect, and not SW, the switch requested.
    switch ((regs_[CFGR / 4] & RCC_CFGR_SWS) >> RCC_CFGR_SWS_Pos) {
    case 0:
        return kHsiHz;
    case 1:
        return kHseHz;
    case 2: {
        uint32_t p = (regs_[PLLCFGR / 4] & RCC_PLLCFGR_PLLP) >> RCC_PLLCFGR_PLLP_Pos;
        // The P field value p divides by 2 * (p + 1). Example: p = 0 turns a 336 MHz VCO into 168
        // MHz.
        return pllVcoHz() / (2 * (p + 1));
    }
    default:
        return 0;
    }
}

double Rcc::hclkHz() const {
    uint32_t hpre = (regs_[CFGR / 4] & RCC_CFGR_HPRE) >> RCC_CFGR_HPRE_Pos;
    // Field values below 8 leave SYSCLK undivided. Example: 8 gives a shift of 1 (divide by 2),
    // and 15 gives a shift of 9 (divide by 512).
    static const int shift[16] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 6, 7, 8, 9};
    return sysclkHz() / (1 << shift[hpre]);
}

namespace {
// Example: a field value of 4 divides by 2 and 5 divides by 4; values below 4 leave HCLK
// undivided.
int apbShift(uint32_t ppre) { return ppre < 4 ? 0 : int(ppre) - 3; }
}  // namespace

double Rcc::pclk1Hz() const {
    return hclkHz() / (1 << apbShift((regs_[CFGR / 4] & RCC_CFGR_PPRE1) >> RCC_CFGR_PPRE1_Pos));
}
double Rcc::pclk2Hz() const {
    return hclkHz() / (1 << apbShift((regs_[CFGR / 4] & RCC_CFGR_PPRE2) >> RCC_CFGR_PPRE2_Pos));
}
double Rcc::apb1TimerHz() const {
    bool divided = apbShift((regs_[CFGR / 4] & RCC_CFGR_PPRE1) >> RCC_CFGR_PPRE1_Pos) > 0;
    // Timers get twice PCLK whenever their APB prescaler divides. Example: HCLK at 168 MHz with
    // APB1 divided by 4 gives PCLK1 at 42 MHz and timers at 84 MHz.
    return divided ? 2 * pclk1Hz() : pclk1Hz();
}
double Rcc::apb2TimerHz() const {
    bool divided = apbShift((regs_[CFGR / 4] & RCC_CFGR_PPRE2) >> RCC_CFGR_PPRE2_Pos) > 0;
    return divided ? 2 * pclk2Hz() : pclk2Hz();
}

double Rcc::i2sHz() const {
    if (!(regs_[CR / 4] & RCC_CR_PLLI2SRDY)) return 0;
    uint32_t v = regs_[PLLI2SCFGR / 4];
    uint32_t n = (v & RCC_PLLI2SCFGR_PLLI2SNx) >> RCC_PLLI2SCFGR_PLLI2SNx_Pos;
    uint32_t r = (v & RCC_PLLI2SCFGR_PLLI2SRx) >> RCC_PLLI2SCFGR_PLLI2SRx_Pos;
    // Example: a 1 MHz input with N = 192 and R = 2 gives 96 MHz. The result is 0 if the PLL is
    // unlocked or R is below 2.
    return r < 2 ? 0 : pllInputHz() * n / r;
}

}  // namespace sim
