/*
 * Models an SPI block's registers, but sends data only in I2S master-transmit mode. Setting I2SE
 * starts a chain of scheduler events, one per half-word slot, timed from the I2S clock and the
 * divider. Each slot moves the one-deep transmit buffer into the shift register and reports it
 * through the line callback. It then raises TXE and the DMA request callback so the buffer can
 * refill before the next slot. Clearing I2SE, or a reset, cancels the pending slot.
 */
#include "spi.h"

#include <cmath>

#include "rcc.h"
#include "stm32f4xx.h"

namespace sim {

namespace {
constexpr uint32_t CR1 = offsetof(SPI_TypeDef, CR1), CR2 = offsetof(SPI_TypeDef, CR2),
                   SR = offsetof(SPI_TypeDef, SR), DR = offsetof(SPI_TypeDef, DR),
                   CRCPR = offsetof(SPI_TypeDef, CRCPR), RXCRCR = offsetof(SPI_TypeDef, RXCRCR),
                   TXCRCR = offsetof(SPI_TypeDef, TXCRCR), I2SCFGR = offsetof(SPI_TypeDef, I2SCFGR),
                   I2SPR = offsetof(SPI_TypeDef, I2SPR);
constexpr uint32_t kMasterTransmit = 2u << SPI_I2SCFGR_I2SCFG_Pos;
}  // namespace

Spi::Spi(Chip& chip, const char* name, uint32_t base, uint32_t enableBit)
    : Apb1Peripheral(chip, name, base, enableBit) {}

void Spi::reset() {
    stop();
    cr1_ = cr2_ = i2scfgr_ = 0;
    sr_ = SPI_SR_TXE;
    crcpr_ = 7;
    i2spr_ = 0x0002;
    txBuffer_ = shift_ = 0;
    txFull_ = false;
}

uint32_t Spi::readCost(uint32_t offset) const { return offset == SR ? kStatusReadCost : 0; }

double Spi::frameRate() const {
    double i2sClock = chip_.rcc().i2sHz();
    uint32_t div = i2spr_ & SPI_I2SPR_I2SDIV;
    if (i2sClock <= 0 || div < 2) return 0;  // dividers 0 and 1 are not allowed
    // Example: a 96 MHz I2S clock with divider 3 and ODD clear gives d = 6. That makes 96,000,000
    // / (32 × 6) = 500,000 frames per second with 16-bit channels, or 96,000,000 / (256 × 6) =
    // 62,500 with MCKOE.
    double d = 2.0 * div + ((i2spr_ & SPI_I2SPR_ODD) ? 1 : 0);
    if (i2spr_ & SPI_I2SPR_MCKOE) return i2sClock / (256.0 * d);
    return i2sClock / (((i2scfgr_ & SPI_I2SCFGR_CHLEN) ? 64.0 : 32.0) * d);
}

double Spi::masterClockHz() const { return running_ && (i2spr_ & SPI_I2SPR_MCKOE) ? 256.0 * frameRate() : 0; }

int Spi::halfWordsPerChannel() const { return (i2scfgr_ & SPI_I2SCFGR_DATLEN) ? 2 : 1; }

bool Spi::txDmaRequest() const { return clocked() && (cr2_ & SPI_CR2_TXDMAEN) && (sr_ & SPI_SR_TXE); }

void Spi::setTxe(bool on) {
    // Only a rising TXE raises the request, so setting TXE again while it is already set asks for
    // nothing.
    bool rose = on && !(sr_ & SPI_SR_TXE);
    if (on)
        sr_ |= SPI_SR_TXE;
    else
        sr_ &= ~SPI_SR_TXE;
    if (rose) raiseTxRequest();
}

void Spi::raiseTxRequest() {
    if (txDmaRequest() && txRequest_) txRequest_();
}

uint32_t Spi::read(uint32_t offset, uint32_t size) {
    if (!clocked()) return 0;
    uint32_t v = 0;
    switch (offset & ~3u) {
    case CR1:
        v = cr1_;
        break;
    case CR2:
        v = cr2_;
        break;
    case SR:
        v = sr_;
        break;
    case DR:
        v = 0;  // nothing is received in transmit mode
        break;
    case CRCPR:
        v = crcpr_;
        break;
    case RXCRCR:
    case TXCRCR:
        v = 0;
        break;
    case I2SCFGR:
        v = i2scfgr_;
        break;
    case I2SPR:
        v = i2spr_;
        break;
    default:
        break;
    }
    return subword(v, offset, size);
}

void Spi::write(uint32_t offset, uint32_t value, uint32_t size) {
    if (!clocked()) return;
    auto merged = [&](uint32_t current) { return mergeSubword(current, offset, value, size); };
    switch (offset & ~3u) {
    case CR1:
        cr1_ = merged(cr1_) & 0xFFFF;
        break;
    case CR2: {
        uint32_t old = cr2_;
        cr2_ = merged(cr2_) & 0xF7;
        // Setting TXDMAEN while the buffer is already empty raises a request at once, since no TXE
        // edge would follow.
        if (cr2_ & ~old & SPI_CR2_TXDMAEN) raiseTxRequest();
        break;
    }
    case SR:  // only the CRC error flag is cleared by writing 0
        // Ones are ORed into every bit except CRCERR, so the AND can only ever clear that flag.
        sr_ &= merged(sr_) | ~SPI_SR_CRCERR;
        break;
    case DR:
        writeDr(uint16_t(merged(txBuffer_)));
        break;
    case CRCPR:
        crcpr_ = merged(crcpr_) & 0xFFFF;
        break;
    case I2SCFGR:
        writeI2scfgr(merged(i2scfgr_));
        break;
    case I2SPR:
        i2spr_ = merged(i2spr_) & 0x03FF;
        break;
    default:
        break;
    }
}

void Spi::writeDr(uint16_t value) {
    txBuffer_ = value;
    // A second write while the buffer is full replaces the waiting value without another TXE
    // change.
    if (!txFull_) {
        txFull_ = true;
        setTxe(false);
    }
}

void Spi::writeI2scfgr(uint32_t value) {
    uint32_t old = i2scfgr_;
    i2scfgr_ = value & 0x0FBF;
    bool wasOn = old & SPI_I2SCFGR_I2SE, on = i2scfgr_ & SPI_I2SCFGR_I2SE;
    if (on && !wasOn)
        start();
    else if (!on && wasOn)
        stop();
}

void Spi::start() {
    if (running_) return;
    // Outside I2S master-transmit mode the enable bit is stored, but nothing is sent.
    if (!(i2scfgr_ & SPI_I2SCFGR_I2SMOD) || (i2scfgr_ & SPI_I2SCFGR_I2SCFG) != kMasterTransmit) return;
    double fs = frameRate();
    if (fs <= 0) return;
    running_ = true;
    // A frame holds two channels of one or two half-words each. At 48,000 frames with one
    // half-word per channel, 168,000,000 / 96,000 = 1,750 cycles per slot.
    slotCycles_ = double(kCycleHz) / (fs * 2.0 * halfWordsPerChannel());
    startTime_ = chip_.now();
    slotIndex_ = 0;
    sr_ &= ~SPI_SR_CHSIDE;
    slotEvent_ = chip_.scheduler().at(startTime_ + Cycles(std::llround(slotCycles_)), [this] { slot(); });
    raiseTxRequest();  // the first half-word is fetched before the first slot
}

void Spi::stop() {
    if (!running_) return;
    chip_.scheduler().cancel(slotEvent_);
    running_ = false;
    sr_ &= ~SPI_SR_CHSIDE;
}

void Spi::slot() {
    const uint64_t k = slotIndex_++;
    const int perChannel = halfWordsPerChannel();
    // With two half-words per channel, slots 0 and 1 are left and slots 2 and 3 are right; slots 0
    // and 2 start their channel.
    const bool right = ((k / perChannel) & 1) != 0;
    const bool first = (k % perChannel) == 0;
    // The shift register takes the buffer; an empty buffer sends its last value again.
    if (txFull_) {
        shift_ = txBuffer_;
        txFull_ = false;
        // CHSIDE shows the channel of slot k + 1, which is the slot the refilled buffer will feed.
        if (((k + 1) / perChannel) & 1)
            sr_ |= SPI_SR_CHSIDE;
        else
            sr_ &= ~SPI_SR_CHSIDE;
        setTxe(true);
    } else {
        raiseTxRequest();
    }
    if (line_) line_(chip_.now(), right, first, shift_);
    // Slot j falls at (j + 1) × slotCycles_ after the start. Each time is rounded from the start
    // rather than from the previous slot, so rounding never accumulates.
    Cycles next = startTime_ + Cycles(std::llround(double(slotIndex_ + 1) * slotCycles_));
    slotEvent_ = chip_.scheduler().at(next, [this] { slot(); });
}

}  // namespace sim
