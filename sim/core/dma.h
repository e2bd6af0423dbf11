// DMA controllers: eight streams each, memory to peripheral and peripheral to memory, with
// and without FIFO, normal and circular mode, flags and the streams' interrupt lines.
//
// A stream reaches memory only in SRAM1 and SRAM2 (as on the chip, where the bus matrix
// gives the DMA no path to the core-coupled RAM): an access anywhere else is a transfer
// error, and nothing is copied. Natively these banks are the host's sections `sram1` and
// `sram2` the firmware places its DMA buffers in; under the emulator, its SRAM.
#pragma once
#include <cstdint>
#include <vector>

#include "chip.h"
#include "dma_memory.h"

namespace sim {

class Dma;
class Gpio;

class DmaStream {
public:
    // The owner of a paced run (a timer): told when the run ends before its last request
    // because the stream's set-up changed.
    class PacedSource {
    public:
        virtual void pacedRunEnded() = 0;

    protected:
        ~PacedSource() = default;
    };

    DmaStream(Dma& dma, int index);

    int index() const { return index_; }
    bool enabled() const { return cr_ & kEn; }
    uint32_t channel() const { return (cr_ >> 25) & 7; }
    uint32_t remaining() const { return ndtr_; }
    uint32_t cr() const { return cr_; }
    uint32_t peripheralAddress() const { return par_; }
    uint32_t memoryAddress() const { return m0ar_; }
    // The flags of this stream as they stand in LISR/HISR, at bit 0 (FEIF) to 5 (TCIF).
    uint32_t flags() const { return flags_; }

    // A peripheral's request for one item on `channel`. Served (one item moved now) if
    // the stream is enabled and selects that channel; returns whether it was.
    bool request(uint32_t channel);
    // Whether a request on `channel` would be served now.
    bool serves(uint32_t channel) const { return enabled() && channel == this->channel(); }

    // Fast path for periodic requests (a timer's update paces the stream): how many of
    // the coming requests, from the next one on, the stream can serve without setting any
    // flag or changing anything but its position, its count and the target's value.
    uint32_t quietRequests(uint32_t channel) const;
    // Serves a request at time `at`, which may lie ahead of the chip's clock (the caller
    // keeps time order and stays within quietRequests). A GPIO port sees the value at `at`.
    void requestAt(uint32_t channel, Cycles at);

    // A paced run: `count` requests on `channel`, the first at `first`, then one every
    // `period` cycles, all within quietRequests; they are served as time reaches them
    // (catchUp), each at its own time; the requests due at one catch-up reach a GPIO
    // port's output data register as one batch. With `serve` false the stream does not
    // serve the channel now and the run only watches for that to change. A write to the
    // stream's registers ends the run at once and tells the owner.
    void startRun(PacedSource* owner, uint32_t channel, Cycles first, Cycles period, uint64_t count, bool serve);
    void catchUp(Cycles t);
    bool inRun() const { return run_.owner != nullptr; }
    // Ends a run before its time and tells its owner (the stream's set-up, or the
    // owner's, changes).
    void endRun();

    // Register accesses (offsets within the stream's block: CR 0x00 to FCR 0x14).
    uint32_t readRegister(uint32_t offset) const;
    void writeRegister(uint32_t offset, uint32_t value);

    static constexpr uint32_t kEn = 1u << 0;
    static constexpr uint32_t kFeif = 1u << 0, kDmeif = 1u << 2, kTeif = 1u << 3, kHtif = 1u << 4,
                              kTcif = 1u << 5;

private:
    friend class Dma;
    void enable();
    void finish(uint32_t flag);
    void transferError();
    bool moveItem(Cycles at, bool timed);
    void serveRun(uint32_t channel, Cycles first, Cycles period, uint32_t count);
    void advance(uint32_t items);
    uint32_t psize() const { return 1u << ((cr_ >> 11) & 3); }
    uint32_t msizeCode() const { return (cr_ >> 13) & 3; }
    bool direct() const { return !(fcr_ & (1u << 2)); }
    uint32_t direction() const { return (cr_ >> 6) & 3; }
    uint32_t memoryByteAddress(uint32_t byteIndex) const;
    void updateLine();

    struct Run {
        PacedSource* owner = nullptr;
        uint32_t channel = 0;
        Cycles next = 0, period = 0;
        uint64_t left = 0;
        bool serve = false;
    };

    Dma& dma_;
    Run run_;
    int index_;
    uint32_t cr_ = 0, ndtr_ = 0, par_ = 0, m0ar_ = 0, m1ar_ = 0, fcr_ = 0x21;
    uint32_t flags_ = 0;
    bool line_ = false;  // the interrupt line as last set
    uint32_t initialCount_ = 0;  // NDTR at enable (reloaded in circular mode)
    uint32_t done_ = 0;          // items moved since enable or the last circular reload
    uint32_t memoryBytes_ = 0;   // bytes taken from (or put into) memory since then
    bool halfDone_ = false;
    Peripheral* target_ = nullptr;  // the peripheral at PAR, found at enable
    Gpio* port_ = nullptr;          // the same if it is a GPIO port (timed writes)
};

class Dma : public Peripheral {
public:
    // `unit` is 1 or 2.
    Dma(Chip& chip, int unit);

    int unit() const { return unit_; }
    DmaStream& stream(int n) { return *streams_[n]; }
    const DmaStream& stream(int n) const { return *streams_[n]; }
    // Interrupt number of stream n's line.
    int irq(int n) const;

    uint32_t read(uint32_t offset, uint32_t size) override;
    void write(uint32_t offset, uint32_t value, uint32_t size) override;
    uint32_t readCost(uint32_t offset) const override;

    // Memory the streams may reach: by default the host's `sram1` and `sram2` sections (when
    // a program has them). The host address of `size` bytes at bus address `address`, or
    // null when they do not lie within one region.
    uint8_t* memory(uint32_t address, uint32_t size) const {
        for (const DmaMemoryRegion& r : regions_)
            if (address >= r.begin && address < r.end && size <= r.end - address) return r.host + (address - r.begin);
        return nullptr;
    }
    // Where the firmware's SRAM is when it does not run natively.
    void setMemory(std::vector<DmaMemoryRegion> regions) { regions_ = std::move(regions); }

    Chip& chip() { return chip_; }
    // Serves the paced runs' requests up to time t.
    void catchUp(Cycles t) {
        if (runs_ && t >= due_) catchUpRuns(t);
    }

private:
    friend class DmaStream;
    void catchUpRuns(Cycles t);
    int unit_;
    uint32_t runs_ = 0;  // bit n: stream n is in a paced run
    Cycles due_ = 0;     // no run has a request before this time
    std::vector<std::unique_ptr<DmaStream>> streams_;
    std::vector<DmaMemoryRegion> regions_;
};

}  // namespace sim
