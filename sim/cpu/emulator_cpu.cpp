#include "emulator_cpu.h"

#include <unicorn/unicorn.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/chip.h"
#include "core/nvic.h"
#include "core/system.h"
#include "stm32f4xx.h"

namespace sim {

namespace {

// The core's memory map.
constexpr uint32_t kBootAlias = 0x00000000;
constexpr uint32_t kSramBitBand = SRAM1_BB_BASE;
// The core's 512 MB peripheral region; its bit-band alias covers the first 1 MB.
constexpr uint32_t kPeripheralBase = PERIPH_BASE, kPeripheralEnd = PERIPH_BASE + 0x20000000u;
constexpr uint32_t kPeripheralBitBand = PERIPH_BB_BASE, kBitBandSize = 0x02000000;
// The core's private peripheral bus, with the system control space in it.
constexpr uint32_t kSystemBase = 0xE0000000, kSystemSize = 0x00100000;
static_assert(SCS_BASE >= kSystemBase && SCS_BASE - kSystemBase < kSystemSize, "the SCS lies on the private bus");
constexpr uint32_t kPage = 0x1000;

// EXC_RETURN: bit 4 clear for the extended frame, bit 3 set for thread mode, bit 2 for PSP.
constexpr uint32_t kExcReturnBase = 0xFFFFFFE1, kExcReturnBasicFrame = 0x10, kExcReturnThread = 0x8,
                   kExcReturnPsp = 0x4;
constexpr uint32_t kBasicFrameBytes = 0x20, kExtendedFrameBytes = 0x68;
constexpr uint32_t kXpsrAligned = 1u << 9, kXpsrThumb = 1u << 24, kXpsrFlags = 0xF80F0000;  // N Z C V Q and GE
// CP10 and CP11 full access.
constexpr uint32_t kCpacrFull = 0xFu << 20;
// Unicorn's exception number of an exception return (QEMU's EXCP_EXCEPTION_EXIT).
constexpr uint32_t kIntnoExceptionExit = 8;

// Why an instruction runs without the Thumb state (the core has no other).
const char* const kVectorNoThumb = "the vector's Thumb bit clear";
const char* const kFrameNoThumb = "the stacked xPSR's Thumb bit clear";

constexpr int kCoreIds[16] = {UC_ARM_REG_R0,  UC_ARM_REG_R1,  UC_ARM_REG_R2,  UC_ARM_REG_R3,
                              UC_ARM_REG_R4,  UC_ARM_REG_R5,  UC_ARM_REG_R6,  UC_ARM_REG_R7,
                              UC_ARM_REG_R8,  UC_ARM_REG_R9,  UC_ARM_REG_R10, UC_ARM_REG_R11,
                              UC_ARM_REG_R12, UC_ARM_REG_SP,  UC_ARM_REG_LR,  UC_ARM_REG_PC};

[[noreturn]] void die(const char* what, uc_err err) {
    std::fprintf(stderr, "emulator: %s: %s\n", what, uc_strerror(err));
    std::abort();
}

void check(uc_err err, const char* what) {
    if (err != UC_ERR_OK) die(what, err);
}

EmulatorCpu& cpuOf(void* user) { return *static_cast<EmulatorCpu*>(user); }

}  // namespace

EmulatorCpu::EmulatorCpu(Chip& chip, const ElfImage& image)
    : chip_(chip), flash_(kFlashSize, 0xFF), ccm_(kCcmSize), sram_(kSramSize), flashBlocks_(kFlashSize / 2, nullptr) {
    chip_.setInterruptLatency(0);  // the core's entry is timed here
    for (const ElfImage::Segment& s : image.segments())
        std::memcpy(flash_.data() + (s.loadAddress - kFlashBase), s.bytes.data(), s.bytes.size());
    for (std::vector<uint8_t>* ram : {&ccm_, &sram_})
        for (size_t i = 0; i + 4 <= ram->size(); i += 4) std::memcpy(ram->data() + i, &kRamFill, 4);
    chip_.setDmaMemory({{kSramBase, kSramBase + kSramSize, sram_.data()}});

    check(uc_open(UC_ARCH_ARM, UC_MODE_THUMB, &uc_), "open");
    check(uc_ctl_set_cpu_model(uc_, UC_CPU_ARM_CORTEX_M4), "cpu model");
    mapMemory();
    uc_hook h;
    check(uc_hook_add(uc_, &h, UC_HOOK_BLOCK, reinterpret_cast<void*>(hookBlock), this, 1, 0), "block hook");
    check(uc_hook_add(uc_, &h, UC_HOOK_INTR, reinterpret_cast<void*>(hookInterrupt), this, 1, 0), "interrupt hook");
    check(uc_hook_add(uc_, &h, UC_HOOK_MEM_INVALID, reinterpret_cast<void*>(hookInvalid), this, 1, 0), "fault hook");
    reset();
}

EmulatorCpu::~EmulatorCpu() {
    if (uc_) uc_close(uc_);
}

void EmulatorCpu::mapMemory() {
    check(uc_mem_map_ptr(uc_, kFlashBase, kFlashSize, UC_PROT_READ | UC_PROT_EXEC, flash_.data()), "map flash");
    check(uc_mem_map_ptr(uc_, kBootAlias, kFlashSize, UC_PROT_READ | UC_PROT_EXEC, flash_.data()), "map boot alias");
    check(uc_mem_map_ptr(uc_, kCcmBase, kCcmSize, UC_PROT_READ | UC_PROT_WRITE, ccm_.data()), "map CCM");
    check(uc_mem_map_ptr(uc_, kSramBase, kSramSize, UC_PROT_ALL, sram_.data()), "map SRAM");
    auto mmio = [this](uint32_t base, uint32_t size, bool bitBand) {
        mmio_.push_back({this, base, bitBand});
        check(uc_mmio_map(uc_, base, size, mmioRead, &mmio_.back(), mmioWrite, &mmio_.back()), "map registers");
    };
    mmio(kSramBitBand, kSramSize * 32, true);
    mmio(kPeripheralBitBand, kBitBandSize, true);
    // The peripheral space where the chip has registers, page by page; the other pages
    // stay unmapped, and an access there is a bus fault.
    for (uint32_t page = kPeripheralBase; page < kPeripheralEnd; page += kPage) {
        if (page == kPeripheralBitBand) page += kBitBandSize;
        bool used = false;
        for (uint32_t a = page; a < page + kPage && !used; a += 0x100) used = chip_.find(a) != nullptr;
        if (used) mmio(page, kPage, false);
    }
    mmio(kSystemBase, kSystemSize, false);
}

void EmulatorCpu::reset() {
    uint32_t sp, pc;
    std::memcpy(&sp, flash_.data(), 4);
    std::memcpy(&pc, flash_.data() + 4, 4);
    setReg(UC_ARM_REG_SP, sp & ~3u);
    noThumb_ = (pc & 1u) ? nullptr : kVectorNoThumb;
    setXpsr(kXpsrThumb);  // the emulator's own state stays Thumb: noThumb_ stands for EPSR.T
    setReg(UC_ARM_REG_PC, pc | 1u);
    accelerator_.reset();
}

// ---- running

void EmulatorCpu::runUntil(Cycles t) {
    stopAt_ = t;
    while (clock_ < t && !lockedUp_) {
        stop_ = Stop::None;
        current_ = nullptr;
        const uint32_t pc = reg(UC_ARM_REG_PC);
        if (noThumb_) {
            // EPSR.T clear: the instruction at pc takes an INVSTATE usage fault.
            fault(pc & ~1u, std::string("an instruction without the Thumb state (") + noThumb_ + ")");
            continue;
        }
        const uc_err err = uc_emu_start(uc_, pc | 1u, 0xFFFFFFFFu, 0, 0);
        if (err != UC_ERR_OK) {
            // A memory fault or an undefined instruction: the instruction that made it.
            uint32_t faultingPc = pc;
            if (fetchFault_) {
                faultingPc = faultAddress_;
            } else if (current_) {
                const int i = err == UC_ERR_INSN_INVALID ? -1 : accessOperand(faultAddress_, faultStore_);
                faultingPc = i >= 0 ? currentAddress_ + current_->operands[size_t(i)].offset : reg(UC_ARM_REG_PC) & ~1u;
                clock_ = blockStart_ + current_->cost.cyclesBefore(faultingPc - currentAddress_);
            }
            current_ = nullptr;
            std::string what = uc_strerror(err);
            if (err != UC_ERR_INSN_INVALID && !fetchFault_) {
                char address[32];
                std::snprintf(address, sizeof address, " of 0x%08X", faultAddress_);
                what += address;
            }
            fetchFault_ = false;
            fault(faultingPc, what);
            continue;
        }
        const uint32_t at = reg(UC_ARM_REG_PC) & ~1u;
        if (current_) {
            // Stopped inside a block: it ran up to the next instruction to run.
            clock_ = blockStart_ + current_->cost.cyclesBefore(at - currentAddress_);
            current_ = nullptr;
        }
        switch (stop_) {
        case Stop::Interrupt:
            if (int vector = takeableInterrupt()) enter(vector, at);
            break;
        case Stop::FpuDisabled:
            fault(at, "a floating-point instruction with the FPU disabled");
            break;
        case Stop::BusFault:
            fault(at, "bus fault");
            break;
        default:
            break;
        }
    }
    if (chip_.now() < t) chip_.advanceTo(t);
    nextEvent_ = chip_.nextEventTime();
}

void EmulatorCpu::hookBlock(uc_struct*, uint64_t address, uint32_t size, void* user) {
    cpuOf(user).onBlock(uint32_t(address), size);
}

// Before each block: the one before it is done, device events up to now happen, and the
// block runs, or the run stops for an interrupt or the end of the time slice. (A register
// change here would not stop the block at once: the run stops, and the exception is taken
// between runs.)
void EmulatorCpu::onBlock(uint32_t address, uint32_t size) {
    if (current_) {
        clock_ = blockStart_ + current_->cost.cycles;
        if (current_->cost.endsInBranch && address != currentAddress_ + current_->cost.size) clock_ += kBranchRefillCycles;
        instructions_ += current_->cost.instructions.size();
        current_ = nullptr;
    }
    if (stop_ != Stop::None) return;
    if (clock_ >= nextEvent_) syncChip(clock_);
    Block& b = block(address, size);
    Stop stop = Stop::None;
    if (checkInterrupts_) {
        if (takeableInterrupt())
            stop = Stop::Interrupt;
        else
            checkInterrupts_ = false;
    }
    // Without full access in CPACR an FP instruction is a usage fault, escalated.
    if (stop == Stop::None && b.cost.usesFpu && (chip_.scb().cpacr() & kCpacrFull) != kCpacrFull) stop = Stop::FpuDisabled;
    if (stop == Stop::None && clock_ >= stopAt_) stop = Stop::Time;
    if (stop != Stop::None) {
        stop_ = stop;
        uc_emu_stop(uc_);
        return;
    }
    blockStart_ = clock_;
    if (b.flash) {
        const uint32_t acr = chip_.flash().acr();
        blockStart_ += accelerator_.fetchBlock(address & (kFlashSize - 1), size, acr & FLASH_ACR_LATENCY,
                                               acr & FLASH_ACR_ICEN, acr & FLASH_ACR_PRFTEN);
    }
    if (b.cost.usesFpu) fpca_ = true;
    current_ = &b;
    currentAddress_ = address;
    nextOperand_ = 0;
    if (b.watched)
        for (Watch& w : watches_)
            if (w.address == address) w.fn(blockStart_);
}

EmulatorCpu::Block& EmulatorCpu::block(uint32_t address, uint32_t size) {
    const bool flash = (address >= kFlashBase && address - kFlashBase < kFlashSize) || address < kFlashSize;
    Block** slot = flash ? &flashBlocks_[(address & (kFlashSize - 1)) / 2] : &ramBlocks_[address];
    if (*slot && (*slot)->cost.size == size) return **slot;
    const uint8_t* code = host(address, size);
    if (!code) {
        std::fprintf(stderr, "emulator: code at 0x%08X is outside flash and SRAM\n", address);
        std::abort();
    }
    Block& b = blocks_.emplace_back();
    b.flash = flash;
    decodeBlock(code, size, address, b.cost);
    for (const Watch& w : watches_) b.watched |= w.address == address;
    *slot = &b;
    return b;
}

// ---- memory

uint8_t* EmulatorCpu::host(uint32_t address, uint32_t size) {
    return const_cast<uint8_t*>(static_cast<const EmulatorCpu*>(this)->host(address, size));
}

const uint8_t* EmulatorCpu::host(uint32_t address, uint32_t size) const {
    auto in = [&](uint32_t base, const std::vector<uint8_t>& m) -> const uint8_t* {
        if (address < base || address - base > m.size() || size > m.size() - (address - base)) return nullptr;
        return m.data() + (address - base);
    };
    if (const uint8_t* p = in(kFlashBase, flash_)) return p;
    if (const uint8_t* p = in(kBootAlias, flash_)) return p;
    if (const uint8_t* p = in(kCcmBase, ccm_)) return p;
    return in(kSramBase, sram_);
}

uint8_t* EmulatorCpu::ram(uint32_t address, uint32_t size) {
    const bool ccm = address >= kCcmBase && address - kCcmBase < kCcmSize;
    const bool sram = address >= kSramBase && address - kSramBase < kSramSize;
    return ccm || sram ? host(address, size) : nullptr;
}

bool EmulatorCpu::readMemory(uint32_t address, void* out, uint32_t size) const {
    const uint8_t* p = host(address, size);
    if (p) std::memcpy(out, p, size);
    return p != nullptr;
}

bool EmulatorCpu::writeMemory(uint32_t address, const void* in, uint32_t size) {
    uint8_t* p = host(address, size);
    if (p) std::memcpy(p, in, size);
    return p != nullptr;
}

uint32_t EmulatorCpu::lowestWritten(uint32_t begin, uint32_t end) const {
    for (uint32_t a = begin; a + 4 <= end; a += 4) {
        uint32_t w;
        if (!readMemory(a, &w, 4) || w != kRamFill) return a;
    }
    return end;
}

// ---- the bus

// The instruction's access is found by the address it made (a bit-band alias, not the word
// the alias stands for).
uint64_t EmulatorCpu::mmioRead(uc_struct*, uint64_t offset, unsigned size, void* user) {
    MmioRegion& r = *static_cast<MmioRegion*>(user);
    const uint32_t address = r.base + uint32_t(offset);
    const Cycles t = r.cpu->accessTime(address, false);
    return r.bitBand ? r.cpu->bitBandRead(address, t) : r.cpu->busRead(address, size, t);
}

void EmulatorCpu::mmioWrite(uc_struct*, uint64_t offset, unsigned size, uint64_t value, void* user) {
    MmioRegion& r = *static_cast<MmioRegion*>(user);
    const uint32_t address = r.base + uint32_t(offset);
    const Cycles t = r.cpu->accessTime(address, true);
    if (r.bitBand)
        r.cpu->bitBandWrite(address, uint32_t(value), t);
    else
        r.cpu->busWrite(address, size, uint32_t(value), t);
}

uint32_t EmulatorCpu::busRead(uint32_t address, unsigned size, Cycles t) {
    syncChip(t);
    if (!chip_.find(address)) {
        if (stop_ == Stop::None) stop_ = Stop::BusFault;
        uc_emu_stop(uc_);
        return 0;
    }
    const uint32_t value = chip_.read(address, size);
    nextEvent_ = chip_.nextEventTime();
    checkInterrupts_ = true;
    return value;
}

void EmulatorCpu::busWrite(uint32_t address, unsigned size, uint32_t value, Cycles t) {
    syncChip(t);
    if (!chip_.find(address)) {
        if (stop_ == Stop::None) stop_ = Stop::BusFault;
        uc_emu_stop(uc_);
        return;
    }
    chip_.write(address, value, size);
    if (onBusWrite_) onBusWrite_(address, value, t);
    nextEvent_ = chip_.nextEventTime();
    checkInterrupts_ = true;
}

// A bit-band alias word stands for one bit: byte (alias - region) / 32, bit (alias / 4) % 32
// of the region below. A write reads and writes the word at the same time.
uint32_t EmulatorCpu::bitBandRead(uint32_t alias, Cycles t) {
    const bool sram = alias < kPeripheralBitBand;
    const uint32_t offset = alias - (sram ? kSramBitBand : kPeripheralBitBand);
    const uint32_t word = (sram ? kSramBase : kPeripheralBase) + (offset / 32 & ~3u);
    const uint32_t bit = (offset / 4) % 32;
    uint32_t value = 0;
    if (sram)
        readMemory(word, &value, 4);
    else
        value = busRead(word, 4, t);
    return (value >> bit) & 1u;
}

void EmulatorCpu::bitBandWrite(uint32_t alias, uint32_t value, Cycles t) {
    const bool sram = alias < kPeripheralBitBand;
    const uint32_t offset = alias - (sram ? kSramBitBand : kPeripheralBitBand);
    const uint32_t word = (sram ? kSramBase : kPeripheralBase) + (offset / 32 & ~3u);
    const uint32_t mask = 1u << ((offset / 4) % 32);
    uint32_t w = 0;
    if (sram) {
        readMemory(word, &w, 4);
        w = (value & 1u) ? (w | mask) : (w & ~mask);
        writeMemory(word, &w, 4);
    } else {
        w = busRead(word, 4, t);
        busWrite(word, 4, (value & 1u) ? (w | mask) : (w & ~mask), t);
    }
}

// The operand of the running block that made the access at address, or -1. The block runs
// in order: the search starts after the operand of the access before (at it, for an
// instruction that makes more than one access).
int EmulatorCpu::accessOperand(uint32_t address, bool store) {
    if (!current_) return -1;
    Block& b = *current_;
    if (!b.operandsKnown) {
        b.operands = memoryOperands(host(currentAddress_, b.cost.size), b.cost.size, currentAddress_);
        b.operandsKnown = true;
    }
    if (b.operands.size() == 1) return 0;
    uint32_t regs[16];
    int ids[16];
    void* values[16];
    for (int i = 0; i < 16; ++i) {
        ids[i] = kCoreIds[i];
        values[i] = &regs[i];
    }
    uc_reg_read_batch(uc_, ids, values, 16);
    const int i = findAccess(b.operands, nextOperand_, currentAddress_, regs, address, store);
    if (i >= 0) nextOperand_ = size_t(i) + (b.operands[size_t(i)].reach > 4 ? 0 : 1);
    return i;
}

// An access's time: the block's start and the cycles of the instructions before the one
// that made it.
Cycles EmulatorCpu::accessTime(uint32_t address, bool store) {
    if (!current_) return clock_;
    const int i = accessOperand(address, store);
    if (i < 0) return blockStart_;
    return blockStart_ + current_->cost.cyclesBefore(current_->operands[size_t(i)].offset);
}

void EmulatorCpu::syncChip(Cycles t) {
    if (t > chip_.now()) chip_.advanceTo(t);
    nextEvent_ = chip_.nextEventTime();
    checkInterrupts_ = true;
}

bool EmulatorCpu::hookInvalid(uc_struct*, int type, uint64_t address, int, int64_t, void* user) {
    EmulatorCpu& cpu = cpuOf(user);
    cpu.faultAddress_ = uint32_t(address);
    cpu.fetchFault_ = type == UC_MEM_FETCH_UNMAPPED || type == UC_MEM_FETCH_PROT;
    cpu.faultStore_ = type == UC_MEM_WRITE_UNMAPPED || type == UC_MEM_WRITE_PROT;
    return false;
}

// ---- exceptions

// The device interrupt to take now (its vector), or 0: the most urgent pending one, if it
// is more urgent than what runs (lower group priority, then lower number).
int EmulatorCpu::takeableInterrupt() {
    const Nvic& nvic = chip_.nvic();
    if (nvic.nextPending() < 0) return 0;
    if (reg(UC_ARM_REG_PRIMASK) & 1u) return 0;
    const uint32_t groupMask = chip_.scb().priorityGroupMask();
    int best = -1;
    int bestPriority = 256;
    for (int irq = nvic.nextPending(); irq >= 0 && irq < Nvic::kIrqs; ++irq) {
        if (!nvic.ready(irq)) continue;
        const int priority = int(nvic.priority(irq) & groupMask);
        if (priority < bestPriority) {
            best = irq;
            bestPriority = priority;
        }
    }
    if (best < 0 || bestPriority >= executionPriority()) return 0;
    return 16 + best;
}

// The group priority of what runs: 256 in thread mode, -1 in the hard-fault handler.
int EmulatorCpu::executionPriority() const {
    int priority = 256;
    const uint32_t groupMask = chip_.scb().priorityGroupMask();
    for (const Active& a : active_) {
        if (a.vector == kHardFaultVector) return -1;
        if (a.vector >= 16) priority = std::min(priority, int(chip_.nvic().priority(a.vector - 16) & groupMask));
    }
    return priority;
}

// Stacks the frame (in RAM only: anywhere else the stacking faults, and a fault in the
// stacking locks the core up) and starts the handler.
void EmulatorCpu::enter(int vector, uint32_t returnAddress) {
    uint32_t frame[8];
    const int ids[8] = {UC_ARM_REG_R0, UC_ARM_REG_R1, UC_ARM_REG_R2, UC_ARM_REG_R3,
                        UC_ARM_REG_R12, UC_ARM_REG_LR, UC_ARM_REG_PC, UC_ARM_REG_XPSR};
    for (int i = 0; i < 8; ++i) frame[i] = reg(ids[i]);
    frame[6] = returnAddress & ~1u;
    const bool extended = fpca_;
    const uint32_t bytes = extended ? kExtendedFrameBytes : kBasicFrameBytes;
    const uint32_t sp = reg(UC_ARM_REG_SP);
    const bool pad = sp & 4u;  // the frame starts on an 8-byte boundary
    const uint32_t framePtr = (sp - bytes) & ~4u;
    frame[7] = (frame[7] & ~(kXpsrAligned | kXpsrThumb)) | (pad ? kXpsrAligned : 0u) | (noThumb_ ? 0u : kXpsrThumb);
    uint32_t words[kExtendedFrameBytes / 4] = {};
    std::memcpy(words, frame, sizeof frame);
    if (extended) {
        for (int i = 0; i < 16; ++i) words[8 + i] = reg(UC_ARM_REG_S0 + i);
        words[24] = reg(UC_ARM_REG_FPSCR);
    }
    uint8_t* stack = ram(framePtr, bytes);
    if (!stack) {
        char text[80];
        std::snprintf(text, sizeof text, "the exception frame cannot be stacked below SP 0x%08X", sp);
        lockUp(returnAddress & ~1u, text);
        return;
    }
    std::memcpy(stack, words, bytes);
    const bool fromThread = active_.empty();
    setReg(UC_ARM_REG_SP, framePtr);
    startHandler(vector,
                 kExcReturnBase | (extended ? 0u : kExcReturnBasicFrame) | (fromThread ? kExcReturnThread : 0u),
                 framePtr, false);
}

// The handler's start after the stacking, or straight after a return (tail-chained): LR
// holds the EXC_RETURN of the frame on the stack, IPSR the vector, and the PC and the
// Thumb state come from the vector.
void EmulatorCpu::startHandler(int vector, uint32_t excReturn, uint32_t frame, bool tailChained) {
    setReg(UC_ARM_REG_LR, excReturn);
    const uint32_t handler = this->vector(vector);
    noThumb_ = (handler & 1u) ? nullptr : kVectorNoThumb;
    setXpsr((reg(UC_ARM_REG_XPSR) & kXpsrFlags) | (noThumb_ ? 0u : kXpsrThumb) | uint32_t(vector));
    setReg(UC_ARM_REG_PC, handler | 1u);
    fpca_ = false;
    active_.push_back({vector, frame});
    Cycles requested = clock_;
    if (vector >= 16) {
        requested = chip_.nvic().readyAt(vector - 16);
        chip_.nvic().activate(vector - 16);
    }
    clock_ += tailChained ? kTailChainCycles : kEntryCycles;
    checkInterrupts_ = true;
    if (onException_) onException_({vector, true, clock_, requested, tailChained});
}

// An exception return (a branch to an EXC_RETURN value), or an exception the core raised
// itself (an undefined instruction, a breakpoint): served here, and the run goes on.
void EmulatorCpu::hookInterrupt(uc_struct*, uint32_t intno, void* user) {
    EmulatorCpu& cpu = cpuOf(user);
    const uint32_t pc = cpu.reg(UC_ARM_REG_PC);
    uint32_t at = pc;
    if (cpu.current_) {
        cpu.clock_ = cpu.blockStart_ + cpu.current_->cost.cycles;
        cpu.instructions_ += cpu.current_->cost.instructions.size();
        at = cpu.currentAddress_ + cpu.current_->cost.instructions.back().offset;
    }
    cpu.current_ = nullptr;
    if ((intno == kIntnoExceptionExit || (pc >> 24) == 0xFF) && !cpu.active_.empty())
        cpu.exceptionReturn(pc | 1u, at);
    else
        cpu.fault(at, "undefined instruction or exception");
}

// The return of the instruction at `at`: straight on to a pending interrupt that may
// preempt what the return goes back to (tail-chaining: the frame stays, and so does LR),
// or the frame unstacked (a frame where no memory is locks the core up).
void EmulatorCpu::exceptionReturn(uint32_t excReturn, uint32_t at) {
    const bool extended = !(excReturn & kExcReturnBasicFrame);
    const uint32_t framePtr = reg((excReturn & kExcReturnPsp) ? UC_ARM_REG_PSP : UC_ARM_REG_MSP);
    const int vector = active_.back().vector;
    active_.pop_back();
    if (vector >= 16) chip_.nvic().deactivate(vector - 16);
    if (clock_ >= nextEvent_) syncChip(clock_);
    if (const int next = takeableInterrupt()) {
        if (onException_) onException_({vector, false, clock_, 0, true});
        startHandler(next, excReturn, framePtr, true);
        if (noThumb_) {
            stop_ = Stop::NoThumb;
            uc_emu_stop(uc_);
        }
        return;
    }
    uint32_t words[kExtendedFrameBytes / 4];
    const uint32_t bytes = extended ? kExtendedFrameBytes : kBasicFrameBytes;
    if (!readMemory(framePtr, words, bytes)) {
        char text[80];
        std::snprintf(text, sizeof text, "the exception frame at 0x%08X cannot be unstacked", framePtr);
        lockUp(at, text);
        return;
    }
    const int ids[7] = {UC_ARM_REG_R0, UC_ARM_REG_R1, UC_ARM_REG_R2, UC_ARM_REG_R3,
                        UC_ARM_REG_R12, UC_ARM_REG_LR, UC_ARM_REG_PC};
    for (int i = 0; i < 6; ++i) setReg(ids[i], words[i]);
    if (extended) {
        for (int i = 0; i < 16; ++i) setReg(UC_ARM_REG_S0 + i, words[8 + i]);
        setReg(UC_ARM_REG_FPSCR, words[24]);
    }
    setReg(UC_ARM_REG_SP, framePtr + bytes + ((words[7] & kXpsrAligned) ? 4u : 0u));
    noThumb_ = (words[7] & kXpsrThumb) ? nullptr : kFrameNoThumb;
    setXpsr((words[7] & ~kXpsrAligned) | kXpsrThumb);
    setReg(UC_ARM_REG_PC, words[6] | 1u);
    fpca_ = extended;
    clock_ += kReturnCycles;
    checkInterrupts_ = true;
    if (onException_) onException_({vector, false, clock_, 0});
    if (noThumb_) {
        stop_ = Stop::NoThumb;
        uc_emu_stop(uc_);
    }
}

// A fault escalated to the hard fault, its frame stacked with faultingPc as the return
// address; a fault in the hard-fault handler locks the core up.
void EmulatorCpu::fault(uint32_t faultingPc, const std::string& what) {
    if (executionPriority() < 0) {
        lockUp(faultingPc, what + " in the hard-fault handler");
        return;
    }
    enter(kHardFaultVector, faultingPc);
}

// The core stops for good; the chip runs on.
void EmulatorCpu::lockUp(uint32_t pc, const std::string& reason) {
    lockedUp_ = true;
    lockupPc_ = pc;
    stopReason_ = reason;
    stop_ = Stop::Lockup;
    uc_emu_stop(uc_);
}

uint32_t EmulatorCpu::stackedPc() const {
    uint32_t pc = 0;
    if (!active_.empty()) readMemory(active_.back().frame + 24, &pc, 4);
    return pc;
}

uint32_t EmulatorCpu::vector(int n) const {
    uint32_t v = 0;
    readMemory(chip_.scb().vtor() + 4u * uint32_t(n), &v, 4);
    return v;
}

// ---- observers and registers

void EmulatorCpu::atAddress(uint32_t address, std::function<void(Cycles)> fn) {
    address &= ~1u;
    watches_.push_back({address, std::move(fn)});
    for (Block& b : blocks_) b.watched |= b.cost.address == address;
}

uint32_t EmulatorCpu::reg(int id) const {
    uint32_t v = 0;
    uc_reg_read(uc_, id, &v);
    return v;
}

void EmulatorCpu::setReg(int id, uint32_t value) { uc_reg_write(uc_, id, &value); }

// IPSR through xPSR, then the flags again: the core keeps them apart.
void EmulatorCpu::setXpsr(uint32_t value) {
    setReg(UC_ARM_REG_XPSR, value);
    setReg(UC_ARM_REG_APSR_NZCVQ, value & 0xF8000000u);
}

uint32_t EmulatorCpu::coreRegister(int n) const { return reg(kCoreIds[n & 15]); }
void EmulatorCpu::setCoreRegister(int n, uint32_t value) { setReg(kCoreIds[n & 15], n == 15 ? value | 1u : value); }
uint32_t EmulatorCpu::xpsr() const { return (reg(UC_ARM_REG_XPSR) & ~kXpsrThumb) | (noThumb_ ? 0u : kXpsrThumb); }

}  // namespace sim
