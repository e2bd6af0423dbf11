// SPI3 as the chip has it, modelled in I2S master-transmit mode: configuration and
// prescaler registers, the enable, the frame clock from the I2S PLL and the divider, the
// transmit buffer with its empty flag and DMA request, the channel side, and every
// half-word sent on the data line at its time. The plain SPI mode keeps its registers
// but sends nothing.
#pragma once
#include <functional>

#include "apb1_peripheral.h"

namespace sim {

class Spi : public Apb1Peripheral {
public:
    // `enableBit` is the peripheral's bit in RCC APB1ENR and APB1RSTR.
    Spi(Chip& chip, const char* name, uint32_t base, uint32_t enableBit);

    uint32_t read(uint32_t offset, uint32_t size) override;
    void write(uint32_t offset, uint32_t value, uint32_t size) override;
    uint32_t readCost(uint32_t offset) const override;

    // The data line: each half-word at the start of its slot, with its channel (false =
    // left, the word-select line low) and whether it is the first half-word of the channel.
    using Line = std::function<void(Cycles time, bool right, bool first, uint16_t value)>;
    void setLine(Line line) { line_ = std::move(line); }

    // The transmit DMA request: raised when the transmit buffer empties with TXDMAEN
    // set, when TXDMAEN is set on an empty buffer, when the interface starts, and again
    // at every slot that finds the buffer still empty (a stream enabled later is served
    // then). The handler may write the data register at once.
    bool txDmaRequest() const;
    void setTxRequest(std::function<void()> request) { txRequest_ = std::move(request); }

    bool running() const { return running_; }
    // Frames per second and master clock (0 when off) from the registers as they stand.
    double frameRate() const;
    double masterClockHz() const;
    uint32_t i2scfgr() const { return i2scfgr_; }
    uint32_t i2spr() const { return i2spr_; }

private:
    void reset() override;
    void writeI2scfgr(uint32_t value);
    void writeDr(uint16_t value);
    void setTxe(bool on);
    void raiseTxRequest();
    void start();
    void stop();
    void slot();
    int halfWordsPerChannel() const;

    uint32_t cr1_ = 0, cr2_ = 0, sr_ = 0x0002, crcpr_ = 7, i2scfgr_ = 0, i2spr_ = 0x0002;
    uint16_t txBuffer_ = 0, shift_ = 0;
    bool txFull_ = false;
    bool running_ = false;
    Cycles startTime_ = 0;
    double slotCycles_ = 0;
    uint64_t slotIndex_ = 0;
    Scheduler::EventId slotEvent_ = 0;
    Line line_;
    std::function<void()> txRequest_;
};

}  // namespace sim
