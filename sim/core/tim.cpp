/*
 * Models a timer without stepping its counter. The count is derived from a base count, a base time
 * and a cycles-per-tick ratio num_/den_. A single scheduler event waits for the nearest wrap or
 * output-compare match, and onEvent handles it: repetition counter, update event and compare
 * matches. The references, GPIO levels, NVIC lines, TRGO to slave timers and the update DMA
 * request then follow. When an update only feeds DMA, paceAhead hands a run of requests to the DMA
 * stream instead of making an event per period. Any register write ends such a run first.
 */
#include "tim.h"

#include <algorithm>
#include <numeric>

#include "dma.h"
#include "gpio.h"
#include "nvic.h"
#include "rcc.h"
#include "stm32f4xx_tim.h"

namespace sim {

namespace {

constexpr uint32_t CR1 = offsetof(TIM_TypeDef, CR1), CR2 = offsetof(TIM_TypeDef, CR2),
                   SMCR = offsetof(TIM_TypeDef, SMCR), DIER = offsetof(TIM_TypeDef, DIER),
                   SR = offsetof(TIM_TypeDef, SR), EGR = offsetof(TIM_TypeDef, EGR),
                   CCMR1 = offsetof(TIM_TypeDef, CCMR1), CCMR2 = offsetof(TIM_TypeDef, CCMR2),
                   CCER = offsetof(TIM_TypeDef, CCER), CNT = offsetof(TIM_TypeDef, CNT),
                   PSC = offsetof(TIM_TypeDef, PSC), ARR = offsetof(TIM_TypeDef, ARR),
                   RCR = offsetof(TIM_TypeDef, RCR), CCR1 = offsetof(TIM_TypeDef, CCR1),
                   CCR4 = offsetof(TIM_TypeDef, CCR4), BDTR = offsetof(TIM_TypeDef, BDTR),
                   DCR = offsetof(TIM_TypeDef, DCR), DMAR = offsetof(TIM_TypeDef, DMAR),
                   OR = offsetof(TIM_TypeDef, OR);

constexpr uint32_t kCcIf = TIM_SR_CC1IF | TIM_SR_CC2IF | TIM_SR_CC3IF | TIM_SR_CC4IF;
constexpr uint32_t kCcDe = TIM_DIER_CC1DE | TIM_DIER_CC2DE | TIM_DIER_CC3DE | TIM_DIER_CC4DE;
constexpr uint32_t kSrBits = kCcIf | TIM_SR_UIF | TIM_SR_COMIF | TIM_SR_TIF | TIM_SR_BIF | TIM_SR_CC1OF |
                             TIM_SR_CC2OF | TIM_SR_CC3OF | TIM_SR_CC4OF;
constexpr uint32_t kCcEnables = TIM_CCER_CC1E | TIM_CCER_CC1NE | TIM_CCER_CC2E | TIM_CCER_CC2NE | TIM_CCER_CC3E |
                                TIM_CCER_CC3NE | TIM_CCER_CC4E;

constexpr uint32_t ccif(int ch) { return TIM_SR_CC1IF << (ch - 1); }  // ch 1..4

// The master mode (CR2 MMS): what drives TRGO.
enum MasterMode : uint32_t {
    kMasterReset = 0,   // UG
    kMasterEnable = 1,  // CEN
    kMasterUpdate = 2,  // update events
    kMasterComparePulse = 3,
    kMasterOc1Ref = 4,  // 4 to 7: OC1REF to OC4REF
};
// The slave mode (SMCR SMS) that the trigger input starts the counter in.
constexpr uint32_t kSlaveTrigger = 6;

}  // namespace

uint32_t Timer::masterMode() const { return (cr2_ & TIM_CR2_MMS) >> TIM_CR2_MMS_Pos; }
uint32_t Timer::slaveMode() const { return (smcr_ & TIM_SMCR_SMS) >> TIM_SMCR_SMS_Pos; }
int Timer::triggerSelection() const { return int((smcr_ & TIM_SMCR_TS) >> TIM_SMCR_TS_Pos); }

Timer::Timer(Chip& chip, const Config& config)
    : Peripheral(chip, config.name, config.base, 0x400), config_(config) {
    chip.attach(*this);
}

void Timer::connectOutput(int channel, Gpio* port, int pin, int function) {
    outputs_[channel - 1] = {port, pin, function};
    updateOutputs();
}

void Timer::connectTriggerInput(int itr, Timer* master) { master->slaves_.push_back({this, itr}); }

void Timer::connectUpdateDma(DmaStream* stream, uint32_t channel) {
    updateDma_ = stream;
    updateDmaChannel_ = channel;
}

// ---- time base ------------------------------------------------------------------------

Cycles Timer::timeOfTick(uint64_t ticks) const {
    // A tick lasts num_/den_ cycles. The 128-bit product cannot overflow, and the division rounds
    // up to the first cycle at or after the tick. For example, num_ 3, den_ 2 and 5 ticks give
    // 7.5, so the result is 8 cycles.
    if (den_ == 1) return tBase_ + ticks * num_;
    unsigned __int128 c = (unsigned __int128)ticks * num_;
    return tBase_ + Cycles((c + den_ - 1) / den_);
}

uint64_t Timer::ticksAt(Cycles t) const {
    if (t <= tBase_) return 0;
    // This rounds down while timeOfTick rounds up, so an event set at timeOfTick(k) reads exactly
    // k ticks. With num_ 3 and den_ 2, cycle 8 gives 5 ticks and cycle 7 gives 4.
    if (den_ == 1) return num_ == 1 ? t - tBase_ : (t - tBase_) / num_;
    unsigned __int128 c = (unsigned __int128)(t - tBase_) * den_;
    return uint64_t(c / num_);
}

void Timer::rebase(uint32_t count, Cycles t) {
    cntBase_ = count;
    tBase_ = t;
}

// The count period from the timer clock and the prescaler in use.
void Timer::updatePeriod() {
    double hz = config_.apb2 ? chip_.rcc().apb2TimerHz() : chip_.rcc().apb1TimerHz();
    uint64_t clock = std::max<uint64_t>(1, uint64_t(hz + 0.5));
    // Cycles per tick is kCycleHz × (prescaler + 1) / timer clock, reduced by the gcd. An 84 MHz
    // clock with prescaler 2 gives 504,000,000 / 84,000,000, so num_ is 6 and den_ is 1.
    uint64_t n = kCycleHz * (uint64_t(pscActive_) + 1), d = clock;
    uint64_t g = std::gcd(n, d);
    num_ = n / g;
    den_ = d / g;
}

// The count at which the counter next wraps to 0: the auto-reload value plus one, or the
// 16-bit overflow when the counter was set beyond the auto-reload value.
uint64_t Timer::wrapCount() const { return cntBase_ > arrActive_ ? 0x10000 : uint64_t(arrActive_) + 1; }

uint32_t Timer::counter() const {
    if (!running()) return cntBase_;
    uint64_t c = cntBase_ + ticksAt(chip_.now());
    uint64_t wrap = wrapCount();
    // Past the first wrap the counter runs from 0 to ARR. With base 5, ARR 9 and 27 ticks, c is 32
    // and wrap is 10, so the count is (32 − 10) % 10 = 2.
    if (c >= wrap) c = (c - wrap) % (uint64_t(arrActive_) + 1);
    return uint32_t(c);
}

void Timer::start() {
    // The period is recomputed because the clock may have changed while the timer was stopped. The
    // base time moves to now, so counting resumes from the stored count.
    updatePeriod();
    rebase(cntBase_, chip_.now());
    if (masterMode() == kMasterEnable) setTrgo(true);
    evaluateReferences(cntBase_, false, 0);
    schedule();
}

void Timer::stop(uint32_t count) {
    cntBase_ = count;
    tBase_ = chip_.now();
    if (event_) chip_.scheduler().cancel(event_);
    event_ = 0;
    if (masterMode() == kMasterEnable) setTrgo(false);
}

// ---- events ---------------------------------------------------------------------------

void Timer::schedule() {
    if (event_) chip_.scheduler().cancel(event_);
    event_ = 0;
    if (!running()) return;
    // normalize moves the base past any wraps a paced run counted, so the next event lies within
    // one period.
    normalize();
    uint64_t now = cntBase_ + ticksAt(chip_.now());
    uint64_t wrap = wrapCount();
    uint64_t next = wrap;
    // The event goes to the nearest output compare value above the current count, or else to the
    // wrap. With ARR 999 and CCR1 250, it is at 250 from a count of 100, and at 1000 from a count
    // of 300. A compare value of 0 is met at the wrap.
    for (int ch = 1; ch <= kChannels; ++ch) {
        uint64_t k = ccrActive_[ch - 1];
        if (outputChannel(ch) && k > now && k < next) next = k;
    }
    event_ = chip_.scheduler().at(timeOfTick(next - cntBase_), [this] { onEvent(); });
}

void Timer::onEvent() {
    event_ = 0;
    Cycles t = chip_.now();
    if (inRun_) {  // the end of a paced run: its requests are all served by now
        updateDma_->catchUp(t);
        inRun_ = false;
    }
    uint64_t c = cntBase_ + ticksAt(t);
    uint64_t wrap = wrapCount();
    if (c >= wrap) {
        rebase(0, t);
        // Only a wrap that finds the repetition counter at 0 makes an update event and reloads the
        // counter from RCR. With RCR 2, every third wrap updates.
        if (repetition_ == 0) {
            repetition_ = rcr_ & 0xFF;
            updateEvent(false);
        } else {
            --repetition_;
        }
        compareMatches(0);
        if (paceAhead(t)) return;
    } else {
        compareMatches(uint32_t(c));
    }
    schedule();
}

void Timer::updateEvent(bool forced) {
    // With UDIS set, the preloaded prescaler, auto-reload and compare values stay in their
    // shadows.
    if (cr1_ & TIM_CR1_UDIS) return;
    bool newPrescaler = pscActive_ != psc_;
    pscActive_ = psc_;
    arrActive_ = arr_;
    for (int ch = 1; ch <= kChannels; ++ch)
        if (comparePreload(ch)) ccrActive_[ch - 1] = ccr_[ch - 1];
    if (forced) repetition_ = rcr_ & 0xFF;
    if (newPrescaler) updatePeriod();
    // URS suppresses the flag and the DMA request only for updates forced by UG.
    if (!forced || !(cr1_ & TIM_CR1_URS)) {
        sr_ |= TIM_SR_UIF;
        if ((dier_ & TIM_DIER_UDE) && updateDma_) updateDma_->request(updateDmaChannel_);
    }
    if (config_.advanced && (bdtr_ & TIM_BDTR_AOE) && !(bdtr_ & TIM_BDTR_MOE)) {
        bdtr_ |= TIM_BDTR_MOE;
        updateOutputs();
    }
    uint32_t mms = masterMode();
    // Reset mode pulses TRGO only on a UG update; update mode pulses it on every update.
    if (mms == kMasterUpdate || (mms == kMasterReset && forced)) pulseTrgo();
    updateLines();
}

void Timer::compareMatches(uint32_t count) {
    int matched = 0;
    for (int ch = 1; ch <= kChannels; ++ch) {
        if (outputChannel(ch) && ccrActive_[ch - 1] == count) {
            sr_ |= ccif(ch);
            matched |= 1 << ch;
            if (ch == 1 && masterMode() == kMasterComparePulse) pulseTrgo();
        }
    }
    evaluateReferences(count, true, matched);
    if (matched) updateLines();
}

// `matches` is a mask of channels (bit ch) whose compare value the counter just reached
// (when `match` is set); otherwise only the level-driven modes are evaluated.
void Timer::evaluateReferences(uint32_t count, bool match, int matches) {
    for (int ch = 1; ch <= kChannels; ++ch) {
        if (!outputChannel(ch)) continue;
        bool hit = match && (matches & (1 << ch));
        bool r = ref_[ch - 1];
        // Timing keeps the reference as it is. Active and Inactive hold their level after a match,
        // Toggle flips on each match, and the forced modes ignore the count.
        switch (outputMode(ch)) {
        case TIM_OCMode_Timing:
            break;
        case TIM_OCMode_Active:
            r = r || hit;
            break;
        case TIM_OCMode_Inactive:
            r = r && !hit;
            break;
        case TIM_OCMode_Toggle:
            r = r != hit;
            break;
        case TIM_ForcedAction_InActive:
            r = false;
            break;
        case TIM_ForcedAction_Active:
            r = true;
            break;
        case TIM_OCMode_PWM1:  // active below the compare value
            r = count < ccrActive_[ch - 1];
            break;
        case TIM_OCMode_PWM2:  // active from the compare value on
            r = count >= ccrActive_[ch - 1];
            break;
        }
        setReference(ch, r);
    }
}

void Timer::setReference(int ch, bool level) {
    if (ref_[ch - 1] == level) return;
    ref_[ch - 1] = level;
    // Master modes 4 to 7 follow OC1REF to OC4REF, so 4 + (ch − 1) selects this channel.
    if (masterMode() == kMasterOc1Ref + uint32_t(ch - 1)) setTrgo(level);
    updateOutputs();
}

void Timer::updateOutputs() {
    for (int ch = 1; ch <= kChannels; ++ch) {
        const Output& o = outputs_[ch - 1];
        if (!o.port) continue;
        // Each channel owns four CCER bits starting at 4 × (ch − 1), with enable first and
        // polarity next. The pin shows the reference XORed with the polarity.
        bool enabled = ccer_ >> (4 * (ch - 1)) & 1;
        bool polarity = ccer_ >> (4 * (ch - 1) + 1) & 1;
        bool level = false;
        if (config_.advanced) {
            // On an advanced timer, CR2 bit 8 + 2 × (ch − 1) is the idle level. With MOE clear, an
            // enabled channel drives the idle level only when OSSI is set. With MOE set, a
            // disabled channel drives the polarity level only when OSSR is set. In every other
            // case the pin is low.
            bool idle = cr2_ >> (8 + 2 * (ch - 1)) & 1;
            if (bdtr_ & TIM_BDTR_MOE)
                level = enabled ? ref_[ch - 1] != polarity : (bdtr_ & TIM_BDTR_OSSR) ? polarity : false;
            else
                level = (enabled && (bdtr_ & TIM_BDTR_OSSI)) ? idle : false;
        } else {
            level = enabled ? ref_[ch - 1] != polarity : false;
        }
        o.port->setAlternateLevel(o.pin, level, o.function);
    }
}

void Timer::updateLines() {
    Nvic& nvic = chip_.nvic();
    bool up = (sr_ & TIM_SR_UIF) && (dier_ & TIM_DIER_UIE);
    bool cc = (sr_ & dier_ & kCcIf) != 0;
    bool trg = ((sr_ & TIM_SR_TIF) && (dier_ & TIM_DIER_TIE)) || ((sr_ & TIM_SR_COMIF) && (dier_ & TIM_DIER_COMIE));
    bool brk = (sr_ & TIM_SR_BIF) && (dier_ & TIM_DIER_BIE);
    // Packing the four requests into bits 0 to 3 lets one compare with lines_ skip NVIC lines that
    // have not changed.
    const uint8_t lines = uint8_t(up | cc << 1 | trg << 2 | brk << 3);
    if (lines == lines_) return;  // the NVIC's lines stand so already
    lines_ = lines;
    // When update and compare share one NVIC line, all four requests are ORed onto it, and
    // irqTrigger and irqBreak are left untouched.
    if (config_.irqUpdate == config_.irqCompare) {
        nvic.setLine(config_.irqUpdate, up || cc || trg || brk);
    } else {
        nvic.setLine(config_.irqUpdate, up);
        nvic.setLine(config_.irqCompare, cc);
        nvic.setLine(config_.irqTrigger, trg);
        nvic.setLine(config_.irqBreak, brk);
    }
}

void Timer::setTrgo(bool level) {
    // Slaves hear only a rising TRGO here, while pulseTrgo notifies them whatever the level.
    bool rising = level && !trgo_;
    trgo_ = level;
    if (rising)
        for (const Slave& s : slaves_) s.timer->onTrigger(s.itr);
}

void Timer::pulseTrgo() {
    for (const Slave& s : slaves_) s.timer->onTrigger(s.itr);
}

void Timer::onTrigger(int itr) {
    // Each slave reacts only to the ITR input that its TS field selects.
    if (triggerSelection() != itr) return;
    sr_ |= TIM_SR_TIF;
    if (slaveMode() == kSlaveTrigger && !running()) {  // the edge starts the counter
        cr1_ |= TIM_CR1_CEN;
        start();
    }
    updateLines();
}

// After an update with nothing else to do until the next one but a DMA request, the
// stream takes the coming requests as a paced run: the quiet ones it can serve, or, when
// it serves none, all of them until its set-up changes. The counter keeps counting from
// its base meanwhile; an event comes only at the end of a finite run.
bool Timer::paceAhead(Cycles t) {
    // Pacing needs a connected stream, and an update that set UIF with UDIS clear and no update
    // interrupt enabled.
    if (!updateDma_ || !(sr_ & TIM_SR_UIF) || (cr1_ & TIM_CR1_UDIS) || (dier_ & TIM_DIER_UIE)) return false;
    // Every period must last the same whole number of cycles, with no repetition count, prescaler
    // change or auto-reload change pending.
    if (num_ % den_ != 0 || rcr_ != 0 || psc_ != pscActive_ || arr_ != arrActive_) return false;
    if ((ccer_ & kCcEnables) != 0) return false;  // no output follows the counter
    // With slaves attached, only the master modes below update allow a run, since they give no
    // TRGO edge per period.
    if (masterMode() >= kMasterUpdate && !slaves_.empty()) return false;
    if (config_.advanced && (bdtr_ & TIM_BDTR_AOE) && !(bdtr_ & TIM_BDTR_MOE)) return false;
    if (dier_ & (kCcDe | kCcIf)) return false;
    // Each output channel that matches within the period must already show its flag and have no
    // preloaded change waiting. That way, the matches the run skips change nothing.
    for (int ch = 1; ch <= kChannels; ++ch) {
        if (!outputChannel(ch) || ccrActive_[ch - 1] > arrActive_) continue;
        if (!(sr_ & ccif(ch)) || (comparePreload(ch) && ccr_[ch - 1] != ccrActive_[ch - 1])) return false;
    }
    // A serving stream reports how many requests it can take quietly. Otherwise UINT64_MAX stands
    // for an unbounded run, which is ended by pacedRunEnded or by a register write.
    bool serve = (dier_ & TIM_DIER_UDE) && updateDma_->serves(updateDmaChannel_);
    uint64_t count = serve ? updateDma_->quietRequests(updateDmaChannel_) : UINT64_MAX;
    if (count == 0) return false;
    // This is one period in cycles. With num_ 2, den_ 1 and ARR 999 it is 2000, so the first paced
    // request falls at t + 2000.
    Cycles period = Cycles(num_ / den_) * (Cycles(arrActive_) + 1);
    updateDma_->startRun(this, updateDmaChannel_, t + period, period, count, serve);
    inRun_ = true;
    if (event_) chip_.scheduler().cancel(event_);
    event_ = 0;
    // The event comes one period after the last of the count requests, at a wrap that onEvent then
    // handles in full. An unbounded run gets no event.
    if (serve) event_ = chip_.scheduler().at(t + (count + 1) * period, [this] { onEvent(); });
    return true;
}

void Timer::pacedRunEnded() {
    inRun_ = false;
    schedule();
}

// Moves the counter's base to its last update, after a paced run counted past several.
void Timer::normalize() {
    if (!running()) return;
    uint64_t c = cntBase_ + ticksAt(chip_.now());
    uint64_t wrap = wrapCount();
    if (c < wrap) return;
    // Example: base 0, ARR 9, one cycle per tick and 35 ticks give wrap 10 and periods (35 − 10) /
    // 10 = 2. The base becomes 0 at tick 30, and the count still reads 5.
    uint64_t periods = (c - wrap) / (uint64_t(arrActive_) + 1);
    Cycles last = timeOfTick(wrap - cntBase_ + periods * (uint64_t(arrActive_) + 1));
    rebase(0, last);
}

// ---- channels -------------------------------------------------------------------------

// Channel ch's half of its CCMR register (OCxM, OCxPE, CCxS in channel 1's positions).
uint32_t Timer::channelMode(int ch) const { return ccmr_[(ch - 1) / 2] >> (8 * ((ch - 1) % 2)) & 0xFF; }

uint32_t Timer::outputMode(int ch) const { return channelMode(ch) & TIM_CCMR1_OC1M; }

// A CCxS value of 0 marks an output channel; input channels never match or drive a reference.
bool Timer::outputChannel(int ch) const { return (channelMode(ch) & TIM_CCMR1_CC1S) == 0; }

bool Timer::comparePreload(int ch) const { return channelMode(ch) & TIM_CCMR1_OC1PE; }

// ---- registers ------------------------------------------------------------------------

uint32_t Timer::read(uint32_t offset, uint32_t size) {
    uint32_t aligned = offset & ~3u, v = 0;
    switch (aligned) {
    case CR1: v = cr1_; break;
    case CR2: v = cr2_; break;
    case SMCR: v = smcr_; break;
    case DIER: v = dier_; break;
    case SR: v = sr_; break;
    case CCMR1: v = ccmr_[0]; break;
    case CCMR2: v = ccmr_[1]; break;
    case CCER: v = ccer_; break;
    case CNT: v = counter(); break;
    case PSC: v = psc_; break;
    case ARR: v = arr_; break;
    case RCR: v = config_.advanced ? rcr_ : 0; break;
    case BDTR: v = config_.advanced ? bdtr_ : 0; break;
    case DCR: v = dcr_; break;
    case OR: v = or_; break;
    default:
        if (aligned >= CCR1 && aligned <= CCR4) v = ccr_[(aligned - CCR1) / 4];
        break;
    }
    return subword(v, offset, size);
}

uint32_t Timer::readCost(uint32_t offset) const { return offset == SR ? kStatusReadCost : 0; }

void Timer::write(uint32_t offset, uint32_t value, uint32_t size) {
    if (inRun_) {  // the run's requests are served up to now; it ends here
        inRun_ = false;
        // The stream is told only if its run is still on. normalize then brings the base to the
        // last wrap, so the write sees the true count.
        if (updateDma_->inRun()) updateDma_->endRun();
        normalize();
    }
    uint32_t aligned = offset & ~3u;
    // The write is merged into the register as it reads now, which for CNT is the live count, and
    // kept to 16 bits.
    value = mergeSubword(read(aligned, 4), offset, value, size) & 0xFFFF;
    switch (aligned) {
    case CR1: {
        bool was = running();
        // The count is read before CR1 changes, because once CEN clears, counter() returns the
        // frozen base.
        uint32_t count = counter();
        cr1_ = value & 0x3FF;
        if (running() && !was) start();
        else if (!running() && was) stop(count);
        else schedule();
        break;
    }
    case CR2: {
        cr2_ = value & (config_.advanced ? 0x7FFDu : 0xF8u);
        uint32_t mms = masterMode();
        // TRGO is set again for the new master mode. The pulse modes hold it low between pulses,
        // and that clear does not notify slaves.
        if (mms >= kMasterOc1Ref) setTrgo(ref_[mms - kMasterOc1Ref]);
        else if (mms == kMasterEnable) setTrgo(running());
        else trgo_ = false;
        updateOutputs();
        break;
    }
    case SMCR: smcr_ = value; break;
    case DIER: dier_ = value & 0x7FFF; updateLines(); break;
    case SR:
        sr_ &= value | ~kSrBits;  // a 0 clears, a 1 keeps
        updateLines();
        break;
    case EGR:
        if (value & TIM_EGR_UG) {  // re-initialise the counter and the prescaler, update event
            rebase(0, chip_.now());
            updateEvent(true);
            evaluateReferences(0, false, 0);
            schedule();
        }
        static_assert(TIM_EGR_CC1G == TIM_SR_CC1IF && TIM_EGR_CC4G == TIM_SR_CC4IF, "CCxG sets CCxIF");
        sr_ |= value & kCcIf;
        if (value & TIM_EGR_TG) sr_ |= TIM_SR_TIF;
        if (config_.advanced && (value & TIM_EGR_COMG)) sr_ |= TIM_SR_COMIF;
        if (config_.advanced && (value & TIM_EGR_BG)) sr_ |= TIM_SR_BIF;
        updateLines();
        break;
    case CCMR1:
    case CCMR2:
        ccmr_[(aligned - CCMR1) / 4] = value;
        evaluateReferences(counter(), false, 0);
        schedule();
        break;
    case CCER: ccer_ = value & (config_.advanced ? 0x3FFFu : 0xBBBBu); updateOutputs(); break;
    case CNT: {
        Cycles now = chip_.now();
        // Keeping the time already spent in the current tick leaves the tick boundaries in place.
        // With 2 cycles per tick, the last tick at 100 and now at 101, the base goes to 100.
        Cycles phase = running() ? now - timeOfTick(ticksAt(now)) : 0;
        rebase(value, now - phase);
        evaluateReferences(value, false, 0);
        schedule();
        break;
    }
    // The prescaler waits for the next update event, which copies it into pscActive_.
    case PSC: psc_ = value; break;
    case ARR:
        arr_ = value;
        if (!(cr1_ & TIM_CR1_ARPE)) arrActive_ = value;
        schedule();
        break;
    case RCR: if (config_.advanced) rcr_ = value & 0xFF; break;
    case BDTR: if (config_.advanced) { bdtr_ = value; updateOutputs(); } break;
    case DCR: dcr_ = value & 0x1F1F; break;
    case DMAR: break;
    case OR: or_ = value; break;
    default:
        if (aligned >= CCR1 && aligned <= CCR4) {
            int ch = int((aligned - CCR1) / 4) + 1;
            ccr_[ch - 1] = value;
            // With preload on, the value waits in ccr_ for the next update; otherwise it takes
            // effect at once.
            if (!comparePreload(ch)) {
                ccrActive_[ch - 1] = value;
                evaluateReferences(counter(), false, 0);
                schedule();
            }
        }
        break;
    }
}

}  // namespace sim
