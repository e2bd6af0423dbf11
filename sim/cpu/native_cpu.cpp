/*
 * Runs the firmware's code natively against the chip model, with a controller thread and a
 * firmware thread taking strict turns under one mutex and condition variable. fwTurn_ says whose
 * turn it is: runUntil hands over with a stop time, and the firmware hands back at a sync point
 * once the clock reaches stopAt_. Time moves only through advanceTo, which lets the chip call
 * serviceInterrupts as events fall due. A file-wide pointer names the instance the register bridge
 * reaches; each new instance replaces it, and its destructor puts the earlier one back.
 */
#include "native_cpu.h"

#include <cstdio>
#include <cstdlib>

#include "core/nvic.h"

namespace sim {

namespace {
NativeCpu* g_current = nullptr;
}

NativeCpu* NativeCpu::current() { return g_current; }

NativeCpu::NativeCpu(Chip& chip) : chip_(chip), previous_(g_current) { g_current = this; }

NativeCpu::~NativeCpu() {
    // A started thread is woken with stopping_ set. If it is still waiting to begin, it skips the
    // entry; otherwise its next yield throws FirmwareStopped, so join returns.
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

uint32_t NativeCpu::read(uint32_t address, uint32_t size) {
    uint32_t value = chip_.read(address, size);
    Peripheral* p = chip_.find(address);  // mapped, or the read aborted
    // Costs are looked up by word-aligned offset. A costly read, such as polling a status
    // register, moves time on and may hand control back.
    if (uint32_t cost = p->readCost((address - p->base()) & ~3u)) {
        advanceTo(chip_.now() + cost);
        syncPoint();
    }
    return value;
}

void NativeCpu::idle() {
    serviceInterrupts();
    const Cycles now = chip_.now();
    Cycles next = chip_.nextEventTime();
    Cycles target = now + kIdleQuantum;
    // The target is the nearest of one quantum, a future event and, on the firmware thread, the
    // stop time: now 1000 with an event at 5000 gives 5000, not 17800.
    if (next > now && next < target) target = next;
    if (onFirmwareThread() && stopAt_ < target && stopAt_ > now) target = stopAt_;
    advanceTo(target);
    syncPoint();
}

void NativeCpu::busy(Cycles cycles) {
    if (!onFirmwareThread()) return;
    const Cycles end = chip_.now() + cycles;
    while (chip_.now() < end) {
        Cycles target = end;
        // It stops at stopAt_ so the controller gets its turn; on resumption stopAt_ holds the new
        // stop time.
        if (stopAt_ > chip_.now() && stopAt_ < target) target = stopAt_;
        advanceTo(target);
        syncPoint();
    }
}

// Handlers run at the time their interrupt becomes pending.
void NativeCpu::advanceTo(Cycles t) {
    chip_.advanceTo(t, [](void* cpu) { static_cast<NativeCpu*>(cpu)->serviceInterrupts(); }, this);
}

void NativeCpu::setVectorTable(const Handler* table, int entries) {
    vectors_ = table;
    vectorCount_ = entries;
}

void NativeCpu::serviceInterrupts() {
    // Skipped inside a handler, so advanceTo called from a handler does not start another.
    if (inHandler() || !vectors_) return;
    Nvic& nvic = chip_.nvic();
    for (;;) {
        int n = nvic.nextPending();
        if (n < 0) return;
        int vector = 16 + n;
        nvic.activate(n);
        activeVector_ = vector;
        if (vector < vectorCount_ && vectors_[vector]) vectors_[vector]();
        activeVector_ = 0;
        nvic.deactivate(n);
    }
}

void NativeCpu::takeException(int vector) {
    if (!vectors_ || vector >= vectorCount_ || !vectors_[vector]) return;
    // Saved and restored so that an exception taken inside a device handler leaves that handler's
    // vector active afterwards.
    int saved = activeVector_;
    activeVector_ = vector;
    vectors_[vector]();
    activeVector_ = saved;
}

bool NativeCpu::onFirmwareThread() const {
    return fwThread_.joinable() && std::this_thread::get_id() == fwId_;
}

void NativeCpu::syncPoint() {
    serviceInterrupts();
    if (onFirmwareThread() && chip_.now() >= stopAt_) yieldToController();
}

void NativeCpu::yieldToController() {
    std::unique_lock<std::mutex> lock(mutex_);
    fwTurn_ = false;
    cv_.notify_all();
    cv_.wait(lock, [this] { return fwTurn_; });
    if (stopping_) throw FirmwareStopped{};
}

void NativeCpu::startFirmware(std::function<void()> entry) {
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
    fwId_ = fwThread_.get_id();
}

void NativeCpu::runUntil(Cycles t) {
    if (!fwThread_.joinable() || fwDone_) {
        advanceTo(t);
        return;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    stopAt_ = t;
    fwTurn_ = true;
    cv_.notify_all();
    cv_.wait(lock, [this] { return !fwTurn_; });
    lock.unlock();
    // The firmware ended during this slice, so the rest of the time up to t passes here.
    if (fwDone_) advanceTo(t);
}

}  // namespace sim
