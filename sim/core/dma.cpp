/*
 * Models the DMA controllers, each with eight streams. Firmware accesses reach Dma::read and
 * Dma::write, which send the status and flag-clear registers to all streams and everything else to
 * one stream's readRegister or writeRegister. Setting EN calls enable, which checks the setup.
 * Peripherals then move items one at a time through request or requestAt, or give a stream a paced
 * run with startRun; catchUp serves that run later in bulk, batching quiet writes to a GPIO output
 * register. Each item passes through moveItem and advance, which keep the count, flags and
 * circular reload, and updateLine drives the stream's NVIC line from its flags and enables.
 */
#include "dma.h"

#include <algorithm>

#include "gpio.h"
#include "nvic.h"
#include "stm32f4xx.h"

// The host's DMA-reachable sections, when the program has them.
extern "C" {
// The symbols are weak so the program links without these sections; an absent section then has
// null bounds, and hostRegions skips it.
extern uint8_t __start_sram1[] __attribute__((weak));
extern uint8_t __stop_sram1[] __attribute__((weak));
extern uint8_t __start_sram2[] __attribute__((weak));
extern uint8_t __stop_sram2[] __attribute__((weak));
}

namespace sim {

namespace {

// These are register offsets relative to the controller base and, for the second group, relative
// to a stream's base.
constexpr uint32_t LISR = offsetof(DMA_TypeDef, LISR), HISR = offsetof(DMA_TypeDef, HISR),
                   LIFCR = offsetof(DMA_TypeDef, LIFCR), HIFCR = offsetof(DMA_TypeDef, HIFCR),
                   STREAMS = DMA_STREAM_BASE(0u, 0), STREAM_SIZE = sizeof(DMA_Stream_TypeDef);
constexpr uint32_t CR = offsetof(DMA_Stream_TypeDef, CR), NDTR = offsetof(DMA_Stream_TypeDef, NDTR),
                   PAR = offsetof(DMA_Stream_TypeDef, PAR), M0AR = offsetof(DMA_Stream_TypeDef, M0AR),
                   M1AR = offsetof(DMA_Stream_TypeDef, M1AR), FCR = offsetof(DMA_Stream_TypeDef, FCR);

// CR fields.
constexpr uint32_t kDmeie = DMA_SxCR_DMEIE, kTeie = DMA_SxCR_TEIE, kHtie = DMA_SxCR_HTIE, kTcie = DMA_SxCR_TCIE;
constexpr uint32_t kCirc = DMA_SxCR_CIRC, kPinc = DMA_SxCR_PINC, kMinc = DMA_SxCR_MINC, kPincos = DMA_SxCR_PINCOS;
constexpr uint32_t kCrWritable = 0x0FEFFFFFu;  // all but the reserved bits
constexpr uint32_t kCrInterruptEnables = kDmeie | kTeie | kHtie | kTcie;
// FCR fields.
constexpr uint32_t kFeie = DMA_SxFCR_FEIE, kDmdis = DMA_SxFCR_DMDIS, kFth = DMA_SxFCR_FTH;

constexpr uint32_t kFifoBytes = 16;

// Position of stream n's six flag bits in LISR/HISR.
constexpr uint32_t kFlagShift[4] = {DMA_LISR_FEIF0_Pos, DMA_LISR_FEIF1_Pos, DMA_LISR_FEIF2_Pos, DMA_LISR_FEIF3_Pos};

// The list is built once, on the first call. A section is listed only if both bounds exist, it is
// not empty, and it ends within 32 bits; its host address is then recorded as its bus address,
// along with its pointer.
const std::vector<DmaMemoryRegion>& hostRegions() {
    static const std::vector<DmaMemoryRegion> list = [] {
        std::vector<DmaMemoryRegion> l;
        auto add = [&](uint8_t* begin, uint8_t* end) {
            uintptr_t b = reinterpret_cast<uintptr_t>(begin), e = reinterpret_cast<uintptr_t>(end);
            if (begin && end && e > b && e <= UINT32_MAX) l.push_back({uint32_t(b), uint32_t(e), begin});
        };
        add(__start_sram1, __stop_sram1);
        add(__start_sram2, __stop_sram2);
        return l;
    }();
    return list;
}

}  // namespace

// ---- stream ---------------------------------------------------------------------------

DmaStream::DmaStream(Dma& dma, int index) : dma_(dma), index_(index) {}

uint32_t DmaStream::readRegister(uint32_t offset) const {
    switch (offset) {
    case CR:
        return cr_;
    case NDTR:
        return ndtr_;
    case PAR:
        return par_;
    case M0AR:
        return m0ar_;
    case M1AR:
        return m1ar_;
    case FCR: {
        // FIFO level: the model takes bytes from memory as they are sent, so the FIFO
        // holds what is left of the line up to its 16 bytes.
        uint32_t fs = 4;  // empty
        // The level is reported only for a running memory-to-peripheral stream in FIFO mode. For
        // example, 3 items of 2 bytes give 6 bytes and level 1, while 10 items of 2 bytes give 20
        // bytes, capped at 16, and report full (5).
        if (enabled() && !direct() && direction() == 1) {
            uint32_t bytes = std::min(kFifoBytes, ndtr_ * psize());
            fs = bytes == 0 ? 4 : bytes == kFifoBytes ? 5 : bytes / 4;
        }
        // Bits 3..5 of the stored FCR are replaced by the computed level.
        return (fcr_ & ~(7u << 3)) | (fs << 3);
    }
    }
    return 0;
}

void DmaStream::writeRegister(uint32_t offset, uint32_t value) {
    // Any register write first ends a paced run and tells its owner, so later requests take the
    // one-item path under the new settings.
    endRun();
    if (enabled()) {
        // A running stream takes only its interrupt enables and being switched off.
        if (offset == CR) {
            cr_ = (cr_ & ~kCrInterruptEnables) | (value & kCrInterruptEnables);
            if (!(value & kEn)) finish(kTcif);  // stopped by software: reports complete
            updateLine();
        } else if (offset == FCR) {
            fcr_ = (fcr_ & ~kFeie) | (value & kFeie);
            updateLine();
        }
        return;
    }
    switch (offset) {
    case CR:
        // EN is kept out of cr_ until enable() runs, so enable sees the complete new CR.
        // updateLine runs first so that newly set enables act on flags that are still standing.
        cr_ = value & kCrWritable & ~kEn;
        updateLine();
        if (value & kEn) enable();
        break;
    case NDTR:
        ndtr_ = value & 0xFFFF;
        break;
    case PAR:
        par_ = value;
        break;
    case M0AR:
        m0ar_ = value;
        break;
    case M1AR:
        m1ar_ = value;
        break;
    case FCR:
        // The stored FS bits are kept, and only FEIE, DMDIS and FTH are taken from the value.
        fcr_ = (fcr_ & (7u << 3)) | (value & (kFeie | kDmdis | kFth));
        updateLine();
        break;
    }
}

void DmaStream::enable() {
    cr_ |= kEn;
    // initialCount_ is the reference for the half-transfer flag and for the circular reload in
    // advance.
    initialCount_ = ndtr_;
    done_ = 0;
    memoryBytes_ = 0;
    halfDone_ = false;
    // The peripheral is looked up once here. port_ is non-null only when that peripheral is a GPIO
    // port, which opens the output-register paths in moveItem and serveRun.
    target_ = dma_.chip().find(par_);
    port_ = dynamic_cast<Gpio*>(target_);
    // Configurations the stream cannot run: memory to memory (not modelled), reserved
    // sizes, and a peripheral address where no peripheral is.
    uint32_t dir = direction();
    // Each failing check sets TEIF and leaves EN clear.
    if (dir > 1 || ((cr_ >> 11) & 3) == 3 || (!direct() && msizeCode() == 3) || !target_) {
        transferError();
        return;
    }
    // A zero count completes at once, with TCIF.
    if (ndtr_ == 0) {
        finish(kTcif);
        return;
    }
    // With the FIFO on, a memory-to-peripheral stream starts reading at once.
    if (dir == 1 && !direct()) {
        uint32_t bytes = std::min(kFifoBytes, ndtr_ * psize());
        // With incrementing memory, one region holding all the bytes suffices. Otherwise each byte
        // is checked alone, which also covers a fixed memory address.
        if ((cr_ & kMinc) && dma_.memory(m0ar_, bytes)) return;  // all in one region
        for (uint32_t j = 0; j < bytes; ++j)
            if (!dma_.memory(memoryByteAddress(j), 1)) {
                transferError();
                return;
            }
    }
}

void DmaStream::finish(uint32_t flag) {
    cr_ &= ~kEn;
    flags_ |= flag;
    updateLine();
}

void DmaStream::transferError() { finish(kTeif); }

uint32_t DmaStream::memoryByteAddress(uint32_t byteIndex) const {
    if (cr_ & kMinc) return m0ar_ + byteIndex;
    // A fixed memory address repeats one memory item (of the peripheral's size in
    // direct mode).
    uint32_t msize = direct() ? psize() : (1u << msizeCode());
    // For example, with a fixed address, FIFO mode and 4-byte memory items, byte 6 maps to m0ar_ +
    // 2.
    return m0ar_ + byteIndex % msize;
}

bool DmaStream::request(uint32_t channel) {
    if (!enabled() || channel != this->channel()) return false;
    // An untimed request moves the item at the chip's current time and refreshes the interrupt
    // line.
    return moveItem(dma_.chip().now(), false);
}

uint32_t DmaStream::quietRequests(uint32_t channel) const {
    if (!enabled() || channel != this->channel() || direction() != 1 || ndtr_ == 0) return 0;
    // The result counts the items that can move without setting any flag. With 10 items and none
    // done, halfItem is 11/2 - 1 = 4 and n is min(9, 4) = 4, so items 0..3 are quiet and item 4,
    // the fifth, sets HTIF because 5 * 2 >= 10.
    uint32_t n = ndtr_ - 1;  // the last item completes the transfer
    if (!halfDone_) {
        uint32_t halfItem = (initialCount_ + 1) / 2 - 1;  // the item that sets the half flag
        if (halfItem >= done_) n = std::min(n, halfItem - done_);
    }
    // An incrementing peripheral address gives zero, because a batch writes one register only.
    if (n && (cr_ & kPinc)) n = 0;
    // Every byte those items read must lie in reachable memory.
    uint32_t ps = psize();
    if (n && (cr_ & kMinc) && !dma_.memory(memoryByteAddress(memoryBytes_), n * ps)) n = 0;
    return n;
}

void DmaStream::requestAt(uint32_t channel, Cycles at) {
    if (!enabled() || channel != this->channel()) return;
    moveItem(at, true);
}

void DmaStream::startRun(PacedSource* owner, uint32_t channel, Cycles first, Cycles period, uint64_t count,
                         bool serve) {
    // The stream's bit in runs_ and the controller's due_ tell catchUpRuns which streams to visit
    // and when the earliest request falls due.
    dma_.runs_ |= 1u << index_;
    dma_.due_ = std::min(dma_.due_, first);
    run_ = {owner, channel, first, period, count, serve};
}

void DmaStream::catchUp(Cycles t) {
    if (run_.left && run_.next <= t) {
        // For example, with next 100, period 50, t 220 and 10 left, (120 / 50) + 1 = 3 requests
        // fall due, at 100, 150 and 200; next becomes 250 and 7 are left.
        uint64_t due = std::min<uint64_t>(run_.left, (t - run_.next) / run_.period + 1);
        if (run_.serve) serveRun(run_.channel, run_.next, run_.period, uint32_t(due));
        run_.next += due * run_.period;
        run_.left -= due;
    }
    // A run that has used up its count is dropped without calling pacedRunEnded, unlike endRun.
    if (!run_.left && inRun()) {
        run_.owner = nullptr;
        dma_.runs_ &= ~(1u << index_);
    }
}

void DmaStream::endRun() {
    if (!inRun()) return;
    PacedSource* owner = run_.owner;
    // The run is cleared before its owner is told, so the owner's callback already sees the stream
    // out of the run.
    run_.owner = nullptr;
    dma_.runs_ &= ~(1u << index_);
    owner->pacedRunEnded();
}

// Requests at first, first + period, ...: those the stream serves quietly go to a GPIO
// port's output data register as one batch, the others one at a time.
void DmaStream::serveRun(uint32_t channel, Cycles first, Cycles period, uint32_t count) {
    uint32_t batch = 0;
    uint8_t* data = nullptr;
    // A batch needs the target to be a GPIO port's output data register and the memory address to
    // increment.
    if (port_ && port_->isOdr(par_) && (cr_ & kMinc)) {
        batch = std::min(count, quietRequests(channel));
        if (batch) data = dma_.memory(memoryByteAddress(memoryBytes_), batch * psize());
        // Without one contiguous block of memory for the whole batch, every request takes the
        // one-item path.
        if (!data) batch = 0;
    }
    if (batch) {
        port_->busWriteOdrRun(first, period, data, batch, psize());
        advance(batch);
    }
    // The remaining requests keep their own times, first + i * period, counted from the batch's
    // end.
    for (uint32_t i = batch; i < count; ++i) requestAt(channel, first + Cycles(i) * period);
}

bool DmaStream::moveItem(Cycles at, bool timed) {
    uint32_t ps = psize();
    uint32_t step = (cr_ & kPincos) ? 4 : ps;
    // For example, with an incrementing peripheral address, PINCOS, 2-byte items and done_ 3, the
    // address is par_ + 12; without PINCOS it is par_ + 6.
    uint32_t address = par_ + ((cr_ & kPinc) ? done_ * step : 0);
    Peripheral* target = target_;
    // After the first item the address may move past the peripheral found at enable, so it is
    // looked up again.
    if ((cr_ & kPinc) && done_) target = dma_.chip().find(address);
    if (!target) {
        transferError();
        return false;
    }
    uint32_t offset = address - target->base();
    if (direction() == 1) {  // memory to peripheral
        uint32_t value = 0;
        // The item is assembled little-endian from its bytes, each looked up on its own; any
        // unreachable byte fails the item.
        for (uint32_t i = 0; i < ps; ++i) {
            uint8_t* p = dma_.memory(memoryByteAddress(memoryBytes_ + i), 1);
            if (!p) {
                transferError();
                return false;
            }
            value |= uint32_t(*p) << (8 * i);
        }
        // A timed write to the port's output register carries its own time, `at`, instead of
        // happening at the current time.
        if (timed && port_ && target == port_ && port_->isOdr(address))
            port_->busWriteOdr(value, ps, at);
        else
            target->write(offset, value, ps);
    } else {  // peripheral to memory
        uint8_t* bytes[4];
        // Every destination byte is checked before the peripheral is read, so a failed item never
        // performs that read.
        for (uint32_t i = 0; i < ps; ++i) {
            bytes[i] = dma_.memory(memoryByteAddress(memoryBytes_ + i), 1);
            if (!bytes[i]) {
                transferError();
                return false;
            }
        }
        uint32_t value = target->read(offset, ps);
        for (uint32_t i = 0; i < ps; ++i) *bytes[i] = uint8_t(value >> (8 * i));
    }
    advance(1);
    if (!timed) updateLine();
    return true;
}

// Counts `items` moved, with the flags and the reload they bring.
void DmaStream::advance(uint32_t items) {
    memoryBytes_ += items * psize();
    done_ += items;
    ndtr_ -= items;
    // With 10 items, the half flag is set on the fifth item, when 5 * 2 >= 10.
    if (!halfDone_ && done_ * 2 >= initialCount_) {
        halfDone_ = true;
        flags_ |= kHtif;
    }
    if (ndtr_ == 0) {
        flags_ |= kTcif;
        // A circular stream reloads its count and restarts its half-flag cycle; any other stream
        // stops by clearing EN.
        if (cr_ & kCirc) {
            ndtr_ = initialCount_;
            done_ = 0;
            memoryBytes_ = 0;
            halfDone_ = false;
        } else {
            cr_ &= ~kEn;
        }
    }
}

void DmaStream::updateLine() {
    bool level = ((flags_ & kTcif) && (cr_ & kTcie)) || ((flags_ & kHtif) && (cr_ & kHtie)) ||
                 ((flags_ & kTeif) && (cr_ & kTeie)) || ((flags_ & kDmeif) && (cr_ & kDmeie)) ||
                 ((flags_ & kFeif) && (fcr_ & kFeie));
    // The NVIC is called only when the level changes.
    if (level == line_) return;  // the NVIC's line stands so already
    line_ = level;
    dma_.chip().nvic().setLine(dma_.irq(index_), level);
}

// ---- controller -----------------------------------------------------------------------

Dma::Dma(Chip& chip, int unit)
    : Peripheral(chip, unit == 1 ? "DMA1" : "DMA2", unit == 1 ? DMA1_BASE : DMA2_BASE, 0x400), unit_(unit), regions_(hostRegions()) {
    for (int n = 0; n < 8; ++n) streams_.push_back(std::make_unique<DmaStream>(*this, n));
    // The controller maps itself at its 1 KB base when it is built.
    chip.attach(*this);
}

void Dma::catchUpRuns(Cycles t) {
    // m &= m - 1 clears the lowest set bit, and __builtin_ctz gives its index, so only streams
    // with a run are visited.
    for (uint32_t m = runs_; m; m &= m - 1) {
        DmaStream& s = *streams_[__builtin_ctz(m)];
        if (s.inRun()) s.catchUp(t);
    }
    // due_ is recomputed from the runs still standing after the catch-up; it is UINT64_MAX when
    // none are left.
    Cycles due = UINT64_MAX;
    for (uint32_t m = runs_; m; m &= m - 1) due = std::min(due, streams_[__builtin_ctz(m)]->run_.next);
    due_ = due;
}

int Dma::irq(int n) const {
    static constexpr int kDma1[8] = {DMA1_Stream0_IRQn, DMA1_Stream1_IRQn, DMA1_Stream2_IRQn, DMA1_Stream3_IRQn,
                                     DMA1_Stream4_IRQn, DMA1_Stream5_IRQn, DMA1_Stream6_IRQn, DMA1_Stream7_IRQn};
    static constexpr int kDma2[8] = {DMA2_Stream0_IRQn, DMA2_Stream1_IRQn, DMA2_Stream2_IRQn, DMA2_Stream3_IRQn,
                                     DMA2_Stream4_IRQn, DMA2_Stream5_IRQn, DMA2_Stream6_IRQn, DMA2_Stream7_IRQn};
    // n must be a stream index from 0 to 7.
    return unit_ == 1 ? kDma1[n] : kDma2[n];
}

uint32_t Dma::read(uint32_t offset, uint32_t size) {
    uint32_t aligned = offset & ~3u;
    uint32_t value = 0;
    if (aligned == LISR || aligned == HISR) {
        int first = aligned == LISR ? 0 : 4;
        // Streams 0..3 report in LISR and streams 4..7 in HISR, each at its own shift.
        for (int i = 0; i < 4; ++i) value |= streams_[first + i]->flags() << kFlagShift[i];
    } else if (aligned >= STREAMS && aligned < STREAMS + 8 * STREAM_SIZE) {
        uint32_t n = (aligned - STREAMS) / STREAM_SIZE;
        value = streams_[n]->readRegister((aligned - STREAMS) % STREAM_SIZE);
    }
    // Offsets that match no register read 0, and subword narrows the word to the access.
    return subword(value, offset, size);
}

void Dma::write(uint32_t offset, uint32_t value, uint32_t size) {
    uint32_t aligned = offset & ~3u;
    if (aligned == LIFCR || aligned == HIFCR) {
        // The value is merged onto zero, so a narrow write clears only the flags that lie in its
        // bytes.
        uint32_t bits = mergeSubword(0, offset, value, size);
        int first = aligned == LIFCR ? 0 : 4;
        for (int i = 0; i < 4; ++i) {
            DmaStream& s = *streams_[first + i];
            // The mask 0x3D never clears bit 1 of a stream's field.
            s.flags_ &= ~((bits >> kFlagShift[i]) & 0x3Du);
            s.updateLine();
        }
    } else if (aligned >= STREAMS && aligned < STREAMS + 8 * STREAM_SIZE) {
        uint32_t n = (aligned - STREAMS) / STREAM_SIZE;
        uint32_t reg = (aligned - STREAMS) % STREAM_SIZE;
        DmaStream& s = *streams_[n];
        // The write is merged onto the register's current value, so a narrow write keeps the other
        // bytes.
        s.writeRegister(reg, mergeSubword(s.readRegister(reg), offset, value, size));
    }
}

uint32_t Dma::readCost(uint32_t offset) const {
    // Flags and the remaining count are what firmware polls.
    if (offset == LISR || offset == HISR) return kStatusReadCost;
    if (offset >= STREAMS && offset < STREAMS + 8 * STREAM_SIZE && (offset - STREAMS) % STREAM_SIZE == NDTR)
        return kStatusReadCost;
    return 0;
}

}  // namespace sim
