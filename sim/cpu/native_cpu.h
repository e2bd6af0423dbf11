// The firmware's code run natively on the host: a thread of its own in strict hand-off
// with the controller, time moved on at its hints and status reads, interrupt handlers
// called from the vector table it was linked with.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

#include "core/chip.h"
#include "cpu.h"

namespace sim {

// How far an idle hint moves the clock when no event is due sooner.
constexpr Cycles kIdleQuantum = 16800;

using Handler = void (*)();

// Thrown inside the firmware's thread to unwind it when the board shuts down.
struct FirmwareStopped {};

class NativeCpu : public Cpu {
public:
    explicit NativeCpu(Chip& chip);
    ~NativeCpu() override;
    NativeCpu(const NativeCpu&) = delete;
    NativeCpu& operator=(const NativeCpu&) = delete;

    // The CPU the firmware's register accesses reach (the most recently made one).
    static NativeCpu* current();

    Chip& chip() { return chip_; }

    // A firmware read: the chip's bus, then the register's read cost in time.
    uint32_t read(uint32_t address, uint32_t size);
    void write(uint32_t address, uint32_t value, uint32_t size) { chip_.write(address, value, size); }

    // The firmware's wait-loop hint: the processor has nothing to do until the next event.
    void idle();
    // The firmware's hint that its code just did `cycles` of work: on its thread the clock
    // moves on by them, serving what falls due meanwhile; elsewhere nothing happens.
    void busy(Cycles cycles);

    // Interrupts. The handler of a vector number (16 + n for device interrupt n) comes
    // from the vector table the firmware was linked with.
    void setVectorTable(const Handler* table, int entries);
    // Serves pending enabled device interrupts one at a time in vector order, unless a
    // handler is already running (none nests).
    void serviceInterrupts();
    // Takes a core exception (NMI = 2, HardFault = 3, ...) at once.
    void takeException(int vector);
    // Takes a hard fault whose stacked exception frame (r0, r1, r2, r3, r12, lr, pc, xPSR)
    // is `frame`.
    void takeHardFault(uint32_t* frame) {
        faultFrame_ = frame;
        takeException(3);
    }
    uint32_t* faultFrame() const { return faultFrame_; }
    int activeVector() const override { return activeVector_; }

    // On the controller's side: runs the firmware's thread if one was started, else the
    // events and interrupt handlers in the calling thread.
    void runUntil(Cycles t) override;
    // Starts the firmware's code in a thread of its own; it runs only inside runUntil.
    void startFirmware(std::function<void()> entry);
    bool firmwareRunning() const override { return fwThread_.joinable() && !fwDone_; }

private:
    void advanceTo(Cycles t);
    void syncPoint();
    bool onFirmwareThread() const;
    void yieldToController();

    Chip& chip_;
    const Handler* vectors_ = nullptr;
    int vectorCount_ = 0;
    int activeVector_ = 0;
    uint32_t* faultFrame_ = nullptr;

    // Strict hand-off between the controller and the firmware's thread.
    std::thread fwThread_;
    std::thread::id fwId_;
    std::mutex mutex_;
    std::condition_variable cv_;
    bool fwTurn_ = false;
    bool fwDone_ = false;
    bool stopping_ = false;
    Cycles stopAt_ = 0;
    NativeCpu* previous_ = nullptr;
};

}  // namespace sim
