/*
 * Builds the chip's peripherals on one scheduler, wires them to one another and serves the bus.
 * find maps an address to its peripheral through a small cache of 1 KB blocks. read and write
 * bring the DMA streams' paced runs up to the current time before they touch the peripheral, and
 * advanceTo moves time on event by event. The DMA controllers are made before the timers and SPI3,
 * which take pointers to their streams. The GPIO ports come before the timer outputs, and SYSCFG
 * comes before EXTI, which is built with a reference to it.
 */
#include "chip.h"

#include <cstdio>
#include <cstdlib>

#include "dma.h"
#include "exti.h"
#include "gpio.h"
#include "i2c.h"
#include "nvic.h"
#include "rcc.h"
#include "spi.h"
#include "syscfg.h"
#include "system.h"
#include "tim.h"
#include "stm32f4xx.h"
#include "stm32f4xx_gpio.h"

namespace sim {

Chip::Chip(ChipOptions options) : options_(options) {
    rcc_ = std::make_unique<Rcc>(*this);
    flash_ = std::make_unique<Flash>(*this);
    pwr_ = std::make_unique<Pwr>(*this);
    scb_ = std::make_unique<Scb>(*this);
    nvic_ = std::make_unique<Nvic>(*this);
    sysTick_ = std::make_unique<SysTickTimer>(*this);
    // Ports 'A' to 'E' land in gpio_[0] to gpio_[4], the same index that gpio() later computes
    // from the letter.
    for (int i = 0; i < 5; ++i) gpio_[i] = std::make_unique<Gpio>(*this, char('A' + i));
    // Unit numbers are 1-based while dma_ is 0-based, so DMA1 is dma_[0] and DMA2 is dma_[1], the
    // mapping dma() repeats.
    dma_[0] = std::make_unique<Dma>(*this, 1);
    dma_[1] = std::make_unique<Dma>(*this, 2);
    tim1_ = std::make_unique<Timer>(*this, Timer::Config{.name = "TIM1",
                                                         .base = TIM1_BASE,
                                                         .advanced = true,
                                                         .apb2 = true,
                                                         .irqUpdate = TIM1_UP_TIM10_IRQn,
                                                         .irqCompare = TIM1_CC_IRQn,
                                                         .irqTrigger = TIM1_TRG_COM_TIM11_IRQn,
                                                         .irqBreak = TIM1_BRK_TIM9_IRQn});
    // TIM3 has one interrupt line, so its update, compare, trigger and break requests all name the
    // same one.
    tim3_ = std::make_unique<Timer>(*this, Timer::Config{.name = "TIM3",
                                                         .base = TIM3_BASE,
                                                         .advanced = false,
                                                         .apb2 = false,
                                                         .irqUpdate = TIM3_IRQn,
                                                         .irqCompare = TIM3_IRQn,
                                                         .irqTrigger = TIM3_IRQn,
                                                         .irqBreak = TIM3_IRQn});
    tim8_ = std::make_unique<Timer>(*this, Timer::Config{.name = "TIM8",
                                                         .base = TIM8_BASE,
                                                         .advanced = true,
                                                         .apb2 = true,
                                                         .irqUpdate = TIM8_UP_TIM13_IRQn,
                                                         .irqCompare = TIM8_CC_IRQn,
                                                         .irqTrigger = TIM8_TRG_COM_TIM14_IRQn,
                                                         .irqBreak = TIM8_BRK_TIM12_IRQn});
    // Trigger inputs: TIM1 ITR2 = TIM3, TIM3 ITR0 = TIM1, TIM8 ITR0 = TIM1.
    tim1_->connectTriggerInput(2, tim3_.get());
    tim3_->connectTriggerInput(0, tim1_.get());
    tim8_->connectTriggerInput(0, tim1_.get());
    // Update DMA requests: TIM1 DMA2 S5 ch6, TIM3 DMA1 S2 ch5, TIM8 DMA2 S1 ch7.
    tim1_->connectUpdateDma(&dma_[1]->stream(5), 6);
    tim3_->connectUpdateDma(&dma_[0]->stream(2), 5);
    tim8_->connectUpdateDma(&dma_[1]->stream(1), 7);
    // The sync outputs: TIM1 CH1 on PA8 (AF1), TIM3 CH1 on PC6 (AF2).
    tim1_->connectOutput(1, gpio_[0].get(), 8, GPIO_AF_TIM1);
    // gpio_[0] is port A and gpio_[2] is port C.
    tim3_->connectOutput(1, gpio_[2].get(), 6, GPIO_AF_TIM3);

    i2c1_ = std::make_unique<I2c>(*this, "I2C1", I2C1_BASE, RCC_APB1ENR_I2C1EN);
    spi3_ = std::make_unique<Spi>(*this, "SPI3", SPI3_BASE, RCC_APB1ENR_SPI3EN);
    // SPI3's transmit request is channel 0 of DMA1 Stream 7.
    spi3_->setTxRequest([this] { dma_[0]->stream(7).request(0); });
    syscfg_ = std::make_unique<Syscfg>(*this);
    // Exti is handed *syscfg_, so SYSCFG must already exist at this point.
    exti_ = std::make_unique<Exti>(*this, *syscfg_);
}

// The destructor is defaulted here, where every peripheral type is complete, because unique_ptr
// needs the full type to delete it.
Chip::~Chip() = default;

Dma& Chip::dma(int unit) {
    if (unit != 1 && unit != 2) {
        std::fprintf(stderr, "board: no DMA controller %d\n", unit);
        std::abort();
    }
    return *dma_[unit - 1];
}

Gpio& Chip::gpio(char port) {
    // 'A' gives 0 and 'E' gives 4; any other character, lowercase letters included, falls outside
    // 0..4 and aborts.
    int i = port - 'A';
    if (i < 0 || i >= 5) {
        std::fprintf(stderr, "board: no GPIO port %c\n", port);
        std::abort();
    }
    return *gpio_[i];
}

// Both controllers get the same list, which replaces the host sections each Dma took at
// construction.
void Chip::setDmaMemory(const std::vector<DmaMemoryRegion>& regions) {
    dma_[0]->setMemory(regions);
    dma_[1]->setMemory(regions);
}

void Chip::catchUp(Cycles t) {
    dma_[0]->catchUp(t);
    dma_[1]->catchUp(t);
}

void Chip::attach(Peripheral& p) {
    map_.push_back(&p);
    // The whole cache is dropped because the new peripheral may reach into a block already cached
    // for another, and that block would then fail find's rule of one covering peripheral.
    blocks_.fill({});
}

Peripheral* Chip::find(uint32_t address) {
    // For 0x40026010 the block is 0x100098 and the slot is 0x98; blocks 256 apart share a slot, so
    // the entry is used only when its stored block matches.
    const uint32_t block = address / kBlockBytes;
    BlockEntry& cached = blocks_[block % blocks_.size()];
    if (cached.peripheral && cached.block == block) return cached.peripheral;
    // The first peripheral holding the address; the block is remembered when that one
    // holds all of it and no other reaches into it.
    Peripheral* found = nullptr;
    int touching = 0;
    // The bounds are 64-bit so that the last block's end, 0x100000000, does not wrap to 0.
    const uint64_t start = uint64_t(block) * kBlockBytes, end = start + kBlockBytes;
    for (Peripheral* p : map_) {
        // When ranges overlap, the peripheral attached first wins.
        if (!found && address >= p->base() && address - p->base() < p->size()) found = p;
        if (p->base() < end && uint64_t(p->base()) + p->size() > start) ++touching;
    }
    // A block touched by two peripherals, or only partly covered by one, is never cached, so each
    // address in it is scanned again and finds its own owner.
    if (found && touching == 1 && found->base() <= start && uint64_t(found->base()) + found->size() >= end)
        cached = {block, found};
    return found;
}

uint32_t Chip::read(uint32_t address, uint32_t size) {
    Peripheral* p = find(address);
    if (!p) {
        std::fprintf(stderr, "board: bus fault reading 0x%08X\n", address);
        std::abort();
    }
    catchUp(now());  // video output: paced DMA runs up to now
    return p->read(address - p->base(), size);
}

void Chip::write(uint32_t address, uint32_t value, uint32_t size) {
    Peripheral* p = find(address);
    if (!p) {
        std::fprintf(stderr, "board: bus fault writing 0x%08X to 0x%08X\n", value, address);
        std::abort();
    }
    // The write is recorded at the current time before the DMA catch-up and the peripheral's
    // write; unmapped writes abort before they reach this point and are never recorded.
    if (recording_) writes_.push_back({now(), address, value, size});
    catchUp(now());  // video output: paced DMA runs up to now
    p->write(address - p->base(), value, size);
}

void Chip::advanceTo(Cycles t, void (*between)(void*), void* ctx) {
    // Paced DMA requests are served up to each event's time before it runs.
    if (between) between(ctx);
    for (;;) {
        // An event due exactly at t still runs inside the loop, because only a later time breaks
        // out.
        Cycles next = scheduler_.nextEventTime();
        if (next > t) break;
        // DMA requests paced before the event's time are served first, so the event sees the
        // streams as they stand at that time.
        catchUp(next);
        scheduler_.runUntil(next);
        if (between) between(ctx);
    }
    // This final step moves the clock to t even when no event falls due there.
    catchUp(t);
    scheduler_.runUntil(t);
}

}  // namespace sim
