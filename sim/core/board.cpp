/*
 * The board model: it owns every simulated peripheral and device, routes the firmware's bus reads
 * and writes to them by address, and keeps simulated time. The firmware runs on its own thread,
 * but the two threads take turns. runUntil hands the turn to the firmware until it reaches stopAt_
 * in idle, busy or a costly read, and yieldToController hands it back. advanceTo moves time
 * forward, running scheduler events in order, serving paced DMA up to each one and calling
 * handlers as interrupts become pending. Peripherals register through attach, and find looks them
 * up through a per-block cache.
 */
#include "board.h"

#include <cstdio>
#include <cstdlib>

#include "devices/button.h"
#include "devices/codec.h"
#include "devices/leds.h"
#include "devices/monitor.h"
#include "devices/ps2_keyboard.h"
#include "devices/speaker.h"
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

namespace {
// The most recently made board; each constructor replaces it and the destructor restores the one
// it replaced.
Board* g_current = nullptr;
}

Board* Board::current() { return g_current; }

Board::Board(BoardOptions options) : options_(options) {
    rcc_ = std::make_unique<Rcc>(*this);
    flash_ = std::make_unique<Flash>(*this);
    pwr_ = std::make_unique<Pwr>(*this);
    scb_ = std::make_unique<Scb>(*this);
    nvic_ = std::make_unique<Nvic>(*this);
    sysTick_ = std::make_unique<SysTickTimer>(*this);
    // Ports A to E at index 0 to 4, the same mapping gpio() uses.
    for (int i = 0; i < 5; ++i) gpio_[i] = std::make_unique<Gpio>(*this, char('A' + i));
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
    // TIM3 routes all its sources to one interrupt line.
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
    tim3_->connectOutput(1, gpio_[2].get(), 6, GPIO_AF_TIM3);
    monitor_ = std::make_unique<Monitor>(*this);

    // Sound: the codec's control bus on PB6/PB9 (AF4), its audio on PA4/PC7/PC10/PC12 (AF6).
    i2c1_ = std::make_unique<I2c>(*this, "I2C1", I2C1_BASE, RCC_APB1ENR_I2C1EN);
    i2c1_->setPinCheck([this] {
        Gpio& b = gpio('B');
        return b.mode(6) == Gpio::Alternate && b.alternateFunction(6) == GPIO_AF_I2C1 &&
               b.mode(9) == Gpio::Alternate && b.alternateFunction(9) == GPIO_AF_I2C1;
    });
    if (options_.codecPresent) {
        codec_ = std::make_unique<Codec>(*this, options_.codecBadRegister);
        i2c1_->attachDevice(*codec_);
    }
    speaker_ = std::make_unique<Speaker>();
    spi3_ = std::make_unique<Spi>(*this, "SPI3", SPI3_BASE, RCC_APB1ENR_SPI3EN);
    spi3_->setLine([this](Cycles t, bool right, bool first, uint16_t v) {
        auto routed = [this](char port, int pin) {
            Gpio& g = gpio(port);
            return g.mode(pin) == Gpio::Alternate && g.alternateFunction(pin) == GPIO_AF_SPI3;
        };
        if (routed('A', 4) && routed('C', 7) && routed('C', 10) && routed('C', 12)) speaker_->receive(t, right, first, v);
    });
    // SPI3's transmit request is channel 0 of DMA1 Stream 7.
    spi3_->setTxRequest([this] { dma_[0]->stream(7).request(0); });
    syscfg_ = std::make_unique<Syscfg>(*this);
    // Takes syscfg_ by reference, so it must be built after it.
    exti_ = std::make_unique<Exti>(*this, *syscfg_);
    ps2Keyboard_ = std::make_unique<Ps2Keyboard>(*this, gpio('A'), 2, 1);
    button_ = std::make_unique<UserButton>(*this, gpio('A'), 0);
    leds_ = std::make_unique<Leds>(gpio('D'));
    previous_ = g_current;
    g_current = this;
}

Board::~Board() {
    // Runs only if the firmware thread was started. Setting stopping_ and handing over the turn
    // makes the thread either skip entry or throw FirmwareStopped out of yieldToController, and
    // then end.
    if (fwThread_.joinable()) {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            stopping_ = true;
            fwTurn_ = true;
        }
        cv_.notify_all();
        fwThread_.join();
    }
    g_current = previous_;
}

// Only units 1 and 2 exist; any other number aborts.
Dma& Board::dma(int unit) {
    if (unit != 1 && unit != 2) {
        std::fprintf(stderr, "board: no DMA controller %d\n", unit);
        std::abort();
    }
    return *dma_[unit - 1];
}

// Brings both DMA controllers up to t; runs before every bus access and every scheduler event.
void Board::catchUp(Cycles t) {
    dma_[0]->catchUp(t);
    dma_[1]->catchUp(t);
}

void Board::attach(Peripheral& p) {
    map_.push_back(&p);
    // A new peripheral can change which one holds a block, so the whole cache is dropped.
    blocks_.fill({});
}

Peripheral* Board::find(uint32_t address) {
    // Direct-mapped cache: block b uses slot b % size, and the stored block number tells colliding
    // blocks apart.
    const uint32_t block = address / kBlockBytes;
    BlockEntry& cached = blocks_[block % blocks_.size()];
    if (cached.peripheral && cached.block == block) return cached.peripheral;
    // The first peripheral holding the address; the block is remembered when that one
    // holds all of it and no other reaches into it.
    Peripheral* found = nullptr;
    int touching = 0;
    // 64-bit bounds, so the last block of the 32-bit address space does not wrap to 0.
    const uint64_t start = uint64_t(block) * kBlockBytes, end = start + kBlockBytes;
    for (Peripheral* p : map_) {
        if (!found && address >= p->base() && address - p->base() < p->size()) found = p;
        if (p->base() < end && uint64_t(p->base()) + p->size() > start) ++touching;
    }
    // Only a block that one peripheral covers completely is cached; a shared or partly empty block
    // is searched every time, so its unmapped addresses still fault.
    if (found && touching == 1 && found->base() <= start && uint64_t(found->base()) + found->size() >= end)
        cached = {block, found};
    return found;
}

Gpio& Board::gpio(char port) {
    int i = port - 'A';
    if (i < 0 || i >= 5) {
        std::fprintf(stderr, "board: no GPIO port %c\n", port);
        std::abort();
    }
    return *gpio_[i];
}

uint32_t Board::read(uint32_t address, uint32_t size) {
    Peripheral* p = find(address);
    if (!p) {
        std::fprintf(stderr, "board: bus fault reading 0x%08X\n", address);
        std::abort();
    }
    uint32_t offset = address - p->base();
    catchUp(now());  // video output: paced DMA runs up to now
    uint32_t value = p->read(offset, size);
    // The cost is looked up per word. A costly read moves time on and may yield there, so a
    // firmware loop that polls a register lets simulated time pass.
    if (uint32_t cost = p->readCost(offset & ~3u)) {
        advanceTo(now() + cost);
        syncPoint();
    }
    return value;
}

void Board::write(uint32_t address, uint32_t value, uint32_t size) {
    Peripheral* p = find(address);
    if (!p) {
        std::fprintf(stderr, "board: bus fault writing 0x%08X to 0x%08X\n", value, address);
        std::abort();
    }
    // Recorded with the time of the access, before the peripheral sees the write.
    if (recording_) writes_.push_back({now(), address, value, size});
    catchUp(now());  // video output: paced DMA runs up to now
    p->write(address - p->base(), value, size);
}

// Called while the firmware waits. It steps to the next event, at most kIdleQuantum ahead, and on
// the firmware thread no further than stopAt_, so the controller gets its turn on time. An event
// already due does not shorten the step, because advanceTo runs it anyway.
void Board::idle() {
    serviceInterrupts();
    Cycles next = scheduler_.nextEventTime();
    Cycles target = now() + kIdleQuantum;
    if (next > now() && next < target) target = next;
    if (onFirmwareThread() && stopAt_ < target && stopAt_ > now()) target = stopAt_;
    advanceTo(target);
    syncPoint();
}

// Spends the given cycles on the firmware thread, stopping at stopAt_ to yield partway; from any
// other thread it does nothing.
void Board::busy(Cycles cycles) {
    if (!onFirmwareThread()) return;
    const Cycles end = now() + cycles;
    while (now() < end) {
        Cycles target = end;
        if (stopAt_ > now() && stopAt_ < target) target = stopAt_;
        advanceTo(target);
        syncPoint();
    }
}

void Board::advanceTo(Cycles t) {
    // Handlers run at the time their interrupt becomes pending. Paced DMA requests are
    // served up to each event's time before it runs.
    serviceInterrupts();
    for (;;) {
        Cycles next = scheduler_.nextEventTime();
        // Events due exactly at t still run inside the loop.
        if (next > t) break;
        catchUp(next);
        scheduler_.runUntil(next);
        serviceInterrupts();
    }
    // After the last event, DMA and the scheduler move on to t itself.
    catchUp(t);
    scheduler_.runUntil(t);
}

void Board::setVectorTable(const Handler* table, int entries) {
    vectors_ = table;
    vectorCount_ = entries;
}

void Board::serviceInterrupts() {
    // Handlers do not nest: while inHandler() holds, pending interrupts wait for the outer call's
    // loop. Nothing runs until a vector table is set.
    if (inHandler() || !vectors_) return;
    for (;;) {
        int n = nvic_->nextPending();
        if (n < 0) return;
        // The exception number is the IRQ number plus 16, so IRQ 6 is vector 22.
        int vector = 16 + n;
        nvic_->activate(n);
        activeVector_ = vector;
        // A vector past the table's end, or a null entry, runs nothing.
        if (vector < vectorCount_ && vectors_[vector]) vectors_[vector]();
        activeVector_ = 0;
        nvic_->deactivate(n);
    }
}

// Runs a system exception's handler directly and puts back the previous active vector, so it can
// be called from inside another handler.
void Board::takeException(int vector) {
    if (!vectors_ || vector >= vectorCount_ || !vectors_[vector]) return;
    int saved = activeVector_;
    activeVector_ = vector;
    vectors_[vector]();
    activeVector_ = saved;
}

bool Board::onFirmwareThread() const {
    return fwThread_.joinable() && std::this_thread::get_id() == fwId_;
}

// The firmware thread checks here whether its slice is over; on the controller thread only
// interrupts are served.
void Board::syncPoint() {
    serviceInterrupts();
    if (onFirmwareThread() && now() >= stopAt_) yieldToController();
}

// Hands the turn back and blocks until runUntil or the destructor returns it; a stop request comes
// out as FirmwareStopped, which unwinds the firmware's stack to the thread's catch.
void Board::yieldToController() {
    std::unique_lock<std::mutex> lock(mutex_);
    fwTurn_ = false;
    cv_.notify_all();
    cv_.wait(lock, [this] { return fwTurn_; });
    if (stopping_) throw FirmwareStopped{};
}

// A second start aborts. The new thread waits for its first turn before calling entry, so the
// firmware does nothing until runUntil; when entry ends, fwDone_ is set and the turn goes back.
void Board::startFirmware(std::function<void()> entry) {
    if (fwThread_.joinable()) {
        std::fprintf(stderr, "board: the firmware is already started\n");
        std::abort();
    }
    fwThread_ = std::thread([this, entry] {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            cv_.wait(lock, [this] { return fwTurn_; });
        }
        if (!stopping_) {
            try {
                entry();
            } catch (const FirmwareStopped&) {
            }
        }
        std::unique_lock<std::mutex> lock(mutex_);
        fwDone_ = true;
        fwTurn_ = false;
        cv_.notify_all();
    });
    // The thread reads fwId_ only after its first turn, which comes later from runUntil.
    fwId_ = fwThread_.get_id();
}

void Board::runUntil(Cycles t) {
    // With no firmware, or once it has returned, time simply advances.
    if (!fwThread_.joinable() || fwDone_) {
        advanceTo(t);
        return;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    // The firmware runs until it yields at a sync point at or past t, or returns; meanwhile this
    // thread waits.
    stopAt_ = t;
    fwTurn_ = true;
    cv_.notify_all();
    cv_.wait(lock, [this] { return !fwTurn_; });
    lock.unlock();
    // If the firmware returned before t, the rest of the span still runs, so time always ends at
    // t.
    if (fwDone_) advanceTo(t);
}

}  // namespace sim
