// The STM32F407: its memory map and peripherals on one scheduler, with the wiring inside
// the chip.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "dma_memory.h"
#include "peripheral.h"
#include "scheduler.h"

namespace sim {

class Rcc;
class Flash;
class Pwr;
class Scb;
class Nvic;
class SysTickTimer;
class Gpio;
class Dma;
class Timer;
class I2c;
class Spi;
class Syscfg;
class Exti;

// The Cortex-M4's interrupt entry: cycles from a device's request to its handler's start.
constexpr Cycles kInterruptEntryCycles = 12;

// The chip's own settings: its clocks' start-up and its interrupt entry.
struct ChipOptions {
    bool crystal = true;          // the 8 MHz crystal starts
    Cycles hseStartupCycles = 3000;
    // When non-zero, the crystal reports ready from this read of RCC CR after HSEON (1-based)
    // instead of after hseStartupCycles.
    uint32_t hseReadyAtRead = 0;
    Cycles pllLockCycles = 2000;
    // Cycles from a device's interrupt request to its handler's start; 0 runs handlers at
    // the request.
    Cycles interruptLatency = kInterruptEntryCycles;
};

// Cycles a read of a status register costs the processor.
constexpr uint32_t kStatusReadCost = 4;

class Chip {
public:
    explicit Chip(ChipOptions options = {});
    ~Chip();
    Chip(const Chip&) = delete;
    Chip& operator=(const Chip&) = delete;

    const ChipOptions& options() const { return options_; }
    // A CPU side that times the interrupt entry itself sets 0.
    void setInterruptLatency(Cycles cycles) { options_.interruptLatency = cycles; }
    Scheduler& scheduler() { return scheduler_; }
    Cycles now() const { return scheduler_.now(); }

    // Bus: an access at the current time. Unmapped addresses abort with a message (a bus
    // fault).
    uint32_t read(uint32_t address, uint32_t size);
    void write(uint32_t address, uint32_t value, uint32_t size);
    Peripheral* find(uint32_t address);
    void attach(Peripheral& p);

    // Register writes over the bus, in order.
    struct WriteRecord {
        Cycles time;
        uint32_t address;
        uint32_t value;
        uint32_t size;
    };
    void recordWrites(bool on) { recording_ = on; }
    const std::vector<WriteRecord>& writes() const { return writes_; }

    // Runs every event due up to t in time order, the DMA streams' paced runs caught up
    // before each. `between(ctx)` runs before the first event and after each one.
    void advanceTo(Cycles t, void (*between)(void*) = nullptr, void* ctx = nullptr);
    // Where the firmware's SRAM lies for the DMA streams when it does not run natively.
    void setDmaMemory(const std::vector<DmaMemoryRegion>& regions);
    Cycles nextEventTime() { return scheduler_.nextEventTime(); }
    // Brings the DMA streams' paced runs up to time t (before anything else may look).
    void catchUp(Cycles t);

    Rcc& rcc() { return *rcc_; }
    Flash& flash() { return *flash_; }
    Pwr& pwr() { return *pwr_; }
    Scb& scb() { return *scb_; }
    Nvic& nvic() { return *nvic_; }
    SysTickTimer& sysTick() { return *sysTick_; }
    Gpio& gpio(char port);  // 'A' to 'E'
    Dma& dma(int unit);     // 1 or 2
    Timer& tim1() { return *tim1_; }
    Timer& tim3() { return *tim3_; }
    Timer& tim8() { return *tim8_; }
    I2c& i2c1() { return *i2c1_; }
    Spi& spi3() { return *spi3_; }  // I2S3
    Syscfg& syscfg() { return *syscfg_; }
    Exti& exti() { return *exti_; }

private:
    ChipOptions options_;
    Scheduler scheduler_;
    std::vector<Peripheral*> map_;
    // Recent finds by 1 KB block of addresses.
    static constexpr uint32_t kBlockBytes = 0x400;
    struct BlockEntry {
        uint32_t block = 0;
        Peripheral* peripheral = nullptr;
    };
    std::array<BlockEntry, 256> blocks_{};
    bool recording_ = false;
    std::vector<WriteRecord> writes_;

    std::unique_ptr<Rcc> rcc_;
    std::unique_ptr<Flash> flash_;
    std::unique_ptr<Pwr> pwr_;
    std::unique_ptr<Scb> scb_;
    std::unique_ptr<Nvic> nvic_;
    std::unique_ptr<SysTickTimer> sysTick_;
    std::unique_ptr<Gpio> gpio_[5];
    std::unique_ptr<Dma> dma_[2];
    std::unique_ptr<Timer> tim1_, tim3_, tim8_;
    std::unique_ptr<I2c> i2c1_;
    std::unique_ptr<Spi> spi3_;
    std::unique_ptr<Syscfg> syscfg_;
    std::unique_ptr<Exti> exti_;
};

}  // namespace sim
