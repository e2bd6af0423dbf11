// The chip's own image run instruction by instruction (Unicorn, Cortex-M4) against the chip
// model: flash, SRAM and CCM as on the chip, the peripheral and system space forwarded to
// the models, exceptions entered and left as the core does, and time moved on by the cycle
// model as blocks of code run.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/chip.h"
#include "core/scheduler.h"
#include "cpu/access_site.h"
#include "cpu/cpu.h"
#include "cpu/cycle_model.h"
#include "cpu/elf_image.h"
#include "stm32f4xx.h"

struct uc_struct;

namespace sim {

class EmulatorCpu : public Cpu {
public:
    static constexpr uint32_t kFlashBase = FLASH_BASE, kFlashSize = FLASH_SIZE;
    static constexpr uint32_t kCcmBase = CCMDATARAM_BASE, kCcmSize = 64u << 10;
    static constexpr uint32_t kSramBase = SRAM1_BASE, kSramSize = 128u << 10;  // SRAM1 and SRAM2
    // RAM holds this word after power-up, so a missing clear shows (and the stack's
    // deepest use can be read back).
    static constexpr uint32_t kRamFill = 0xDEADBEEF;
    // Exception timing with zero-wait-state memory, in cycles (Cortex-M4 Technical
    // Reference Manual, exception handling; ARMv7-M exception model): entry from the
    // request to the handler's first instruction, the frame stacked while the vector is
    // fetched; return, the frame unstacked; tail-chaining, from a return's end straight to
    // the next pending handler's first instruction, the frame left on the stack and only
    // the vector fetched (instead of a return and an entry, 10 + 12).
    static constexpr Cycles kEntryCycles = kInterruptEntryCycles, kReturnCycles = 10, kTailChainCycles = 6;
    static constexpr int kHardFaultVector = 16 + HardFault_IRQn;

    // Programs the image into flash and resets the core: SP from the vector table's slot 0
    // (bits 1:0 ignored), PC and the Thumb state from slot 1. Sets the chip's interrupt
    // latency to 0: the entry's cycles are the emulator's. The image's bytes lie in flash (the
    // loader refuses any others).
    EmulatorCpu(Chip& chip, const ElfImage& image);
    ~EmulatorCpu() override;
    EmulatorCpu(const EmulatorCpu&) = delete;
    EmulatorCpu& operator=(const EmulatorCpu&) = delete;

    void runUntil(Cycles t) override;
    bool firmwareRunning() const override { return !lockedUp_; }
    int activeVector() const override { return active_.empty() ? 0 : active_.back().vector; }

    // The core's clock: the chip's time, or up to one block ahead of it.
    Cycles clock() const { return clock_; }
    uint64_t instructions() const { return instructions_; }
    // Core registers r0..r15 (15: the PC of the next block to run).
    uint32_t coreRegister(int n) const;
    // Sets core register n (0..14; 15 moves the PC) for what runs next, e.g. from an
    // atAddress callback.
    void setCoreRegister(int n, uint32_t value);
    uint32_t xpsr() const;

    // The memory the core sees (flash, CCM, SRAM), read or written by the host at once.
    bool readMemory(uint32_t address, void* out, uint32_t size) const;
    bool writeMemory(uint32_t address, const void* in, uint32_t size);
    // The lowest address in [begin, end) whose word no longer holds kRamFill (end if none).
    uint32_t lowestWritten(uint32_t begin, uint32_t end) const;

    // Calls fn with the time each time the core starts a block of code at address (a
    // function's entry or a call's return site: code the core reaches by a branch), before
    // the block runs; the registers are as the block finds them.
    void atAddress(uint32_t address, std::function<void(Cycles)> fn);

    struct ExceptionEvent {
        int vector;
        bool entry;         // false: the return
        Cycles time;        // the handler's first cycle, or the return's end
        Cycles requested;   // entry of a device interrupt: when its request came
        // A return straight into the next handler (the frame stays), and that handler's
        // entry: the return's end is the return instruction's, and the entry took
        // kTailChainCycles, not kEntryCycles.
        bool tailChained = false;
        // Cycles the entry took (the stacking or the tail-chain) before `time`.
        Cycles entryCycles() const { return tailChained ? kTailChainCycles : kEntryCycles; }
    };
    void onException(std::function<void(const ExceptionEvent&)> fn) { onException_ = std::move(fn); }
    // Called with each write of the core to the peripheral or system space, at its time.
    void onBusWrite(std::function<void(uint32_t address, uint32_t value, Cycles time)> fn) { onBusWrite_ = std::move(fn); }

    // Why the core locked up (firmwareRunning() false): a fault in the hard-fault handler,
    // a frame that cannot be stacked or unstacked; and the PC of the instruction (or the
    // handler's first one) it locked up at.
    const std::string& stopReason() const { return stopReason_; }
    uint32_t lockupPc() const { return lockupPc_; }
    // The return address in the frame of the exception being served (0 in thread mode).
    uint32_t stackedPc() const;
    // Exception n's vector, as the vector table at VTOR holds it.
    uint32_t vector(int n) const;

private:
    struct Block {
        BlockCost cost;
        bool flash = false;
        bool watched = false;  // a watch (atAddress) is at its start
        bool operandsKnown = false;
        std::vector<MemoryOperand> operands;
    };
    struct MmioRegion {
        EmulatorCpu* cpu;
        uint32_t base;
        bool bitBand;
    };

    static void hookBlock(uc_struct* uc, uint64_t address, uint32_t size, void* user);
    static void hookInterrupt(uc_struct* uc, uint32_t intno, void* user);
    static bool hookInvalid(uc_struct* uc, int type, uint64_t address, int size, int64_t value, void* user);
    static uint64_t mmioRead(uc_struct* uc, uint64_t offset, unsigned size, void* user);
    static void mmioWrite(uc_struct* uc, uint64_t offset, unsigned size, uint64_t value, void* user);

    struct Active {
        int vector;
        uint32_t frame;  // its exception frame
    };

    void mapMemory();
    void reset();
    void onBlock(uint32_t address, uint32_t size);
    Block& block(uint32_t address, uint32_t size);
    uint8_t* host(uint32_t address, uint32_t size);
    const uint8_t* host(uint32_t address, uint32_t size) const;
    uint8_t* ram(uint32_t address, uint32_t size);

    // Bus accesses of the peripheral and system space at time t (the access's own, from
    // accessTime).
    uint32_t busRead(uint32_t address, unsigned size, Cycles t);
    void busWrite(uint32_t address, unsigned size, uint32_t value, Cycles t);
    uint32_t bitBandRead(uint32_t alias, Cycles t);
    void bitBandWrite(uint32_t alias, uint32_t value, Cycles t);
    int accessOperand(uint32_t address, bool store);
    Cycles accessTime(uint32_t address, bool store);
    void syncChip(Cycles t);

    // Exceptions.
    int takeableInterrupt();
    int executionPriority() const;
    void enter(int vector, uint32_t returnAddress);
    void startHandler(int vector, uint32_t excReturn, uint32_t frame, bool tailChained);
    void exceptionReturn(uint32_t excReturn, uint32_t at);
    void fault(uint32_t faultingPc, const std::string& what);
    void lockUp(uint32_t pc, const std::string& reason);

    uint32_t reg(int id) const;
    void setReg(int id, uint32_t value);
    void setXpsr(uint32_t value);

    Chip& chip_;
    uc_struct* uc_ = nullptr;
    std::vector<uint8_t> flash_, ccm_, sram_;
    std::deque<MmioRegion> mmio_;
    struct Watch {
        uint32_t address;
        std::function<void(Cycles)> fn;
    };
    std::vector<Watch> watches_;

    // Decoded blocks: flash ones by halfword offset (the boot alias at 0 shares them).
    std::deque<Block> blocks_;
    std::vector<Block*> flashBlocks_;
    std::unordered_map<uint32_t, Block*> ramBlocks_;
    FlashAccelerator accelerator_;

    Cycles clock_ = 0;
    Cycles blockStart_ = 0;
    Cycles stopAt_ = 0;
    Cycles nextEvent_ = 0;
    Block* current_ = nullptr;
    uint32_t currentAddress_ = 0;
    size_t nextOperand_ = 0;
    uint64_t instructions_ = 0;
    bool checkInterrupts_ = true;
    bool fpca_ = false;  // the FP context is active: the next entry stacks the extended frame
    std::vector<Active> active_;
    // Why EPSR.T is clear (null while it is set): the next instruction takes a usage
    // fault, escalated to the hard fault.
    const char* noThumb_ = nullptr;

    // Why the last run stopped.
    enum class Stop : uint8_t { None, Time, Interrupt, FpuDisabled, BusFault, NoThumb, Lockup };
    Stop stop_ = Stop::None;
    uint32_t faultAddress_ = 0;
    bool fetchFault_ = false;
    bool faultStore_ = false;
    bool lockedUp_ = false;
    uint32_t lockupPc_ = 0;
    std::string stopReason_;
    std::function<void(const ExceptionEvent&)> onException_;
    std::function<void(uint32_t, uint32_t, Cycles)> onBusWrite_;
};

}  // namespace sim
