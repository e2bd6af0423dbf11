// Timers TIM1, TIM3 and TIM8: a counting-up time base with prescaler, auto-reload and
// repetition counter, update events (also forced through EGR), four compare channels with
// their reference signals and output stages, the trigger chain (TRGO to other timers'
// ITR inputs, slave trigger mode), interrupt lines and the update DMA request.
//
// The counter is not ticked: its value follows from the time since it was last set, and
// the timer schedules an event only at counts where something happens (an update, a
// compare match). A timer that paces a DMA stream into a GPIO port at a short period
// lets the stream serve its requests as time passes, each at its own time, without an
// event per request (a paced run).
#pragma once
#include <cstdint>
#include <vector>

#include "chip.h"
#include "dma.h"

namespace sim {

class Gpio;

class Timer : public Peripheral, public DmaStream::PacedSource {
public:
    struct Config {
        const char* name;
        uint32_t base;
        bool advanced;  // TIM1, TIM8: break and dead-time block, main output enable
        bool apb2;      // clocked from the APB2 timer clock (else APB1)
        int irqUpdate, irqCompare, irqTrigger, irqBreak;  // equal on a general-purpose timer
    };
    Timer(Chip& chip, const Config& config);

    // Wiring inside the chip.
    // Channel 1 to 4 drives `pin` while the pin selects alternate function `function`.
    void connectOutput(int channel, Gpio* port, int pin, int function);
    void connectTriggerInput(int itr, Timer* master);                 // ITR0 to ITR3
    void connectUpdateDma(DmaStream* stream, uint32_t channel);

    uint32_t read(uint32_t offset, uint32_t size) override;
    void write(uint32_t offset, uint32_t value, uint32_t size) override;
    uint32_t readCost(uint32_t offset) const override;

    // State as the hardware sees it now.
    bool running() const { return cr1_ & 1u; }
    uint32_t counter() const;
    bool reference(int channel) const { return ref_[channel - 1]; }
    uint32_t status() const { return sr_; }

    void pacedRunEnded() override;

private:
    static constexpr int kChannels = 4;

    // Time base.
    Cycles timeOfTick(uint64_t ticks) const;  // tBase_ + ticks counts
    uint64_t wrapCount() const;
    uint64_t ticksAt(Cycles t) const;
    void rebase(uint32_t count, Cycles t);
    void updatePeriod();
    void start();
    void stop(uint32_t count);

    // Events.
    void schedule();
    void onEvent();
    void updateEvent(bool forced);
    void compareMatches(uint32_t count);
    void evaluateReferences(uint32_t count, bool match, int onlyChannel);
    void setReference(int ch, bool level);
    void updateOutputs();
    void updateLines();
    void setTrgo(bool level);
    void pulseTrgo();
    void onTrigger(int itr);
    bool paceAhead(Cycles t);
    void normalize();

    uint32_t masterMode() const;  // CR2 MMS
    uint32_t slaveMode() const;   // SMCR SMS
    int triggerSelection() const;  // SMCR TS: the ITR input that triggers
    uint32_t channelMode(int ch) const;
    uint32_t outputMode(int ch) const;  // OCxM, as the TIM_OCMode_ values
    bool outputChannel(int ch) const;  // CCxS = output
    bool comparePreload(int ch) const;

    Config config_;
    // Registers.
    uint32_t cr1_ = 0, cr2_ = 0, smcr_ = 0, dier_ = 0, sr_ = 0, ccmr_[2] = {0, 0}, ccer_ = 0;
    uint32_t psc_ = 0, arr_ = 0xFFFF, rcr_ = 0, ccr_[kChannels] = {0, 0, 0, 0}, bdtr_ = 0, dcr_ = 0, or_ = 0;
    // Shadow registers in use.
    uint32_t pscActive_ = 0, arrActive_ = 0xFFFF, ccrActive_[kChannels] = {0, 0, 0, 0}, repetition_ = 0;
    // Counter: `cntBase_` at time `tBase_`, counting while running.
    uint32_t cntBase_ = 0;
    Cycles tBase_ = 0;
    uint64_t num_ = 1, den_ = 1;  // the count period in cycles, as a fraction
    bool ref_[kChannels] = {false, false, false, false};
    bool trgo_ = false;
    uint8_t lines_ = 0;  // the interrupt lines as last set: update, compare, trigger, break
    Scheduler::EventId event_ = 0;
    bool inRun_ = false;  // the update DMA stream serves a paced run of this timer's updates

    struct Output {
        Gpio* port = nullptr;
        int pin = 0;
        int function = 0;
    };
    Output outputs_[kChannels];
    struct Slave {
        Timer* timer;
        int itr;
    };
    std::vector<Slave> slaves_;
    DmaStream* updateDma_ = nullptr;
    uint32_t updateDmaChannel_ = 0;
};

}  // namespace sim
