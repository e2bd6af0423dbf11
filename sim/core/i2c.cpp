/*
 * Models an I2C bus master's registers and bus timing on top of the APB1 peripheral base. Firmware
 * writes set CR1 START or STOP and load DR. Each bus action is scheduled through afterBits as a
 * delay counted in SCL periods. The callbacks (startCondition, addressDone, byteSent,
 * byteReceived, stopCondition) then update SR1 and SR2 and call the attached devices. A start or
 * stop asked for while a byte is shifting waits until that byte's callback schedules it. Every
 * scheduled event id is kept in events_, so reset and clearing PE can cancel callbacks still in
 * flight.
 */
#include "i2c.h"

#include "rcc.h"
#include "stm32f4xx.h"

namespace sim {

namespace {
// Register offsets taken from the CMSIS layout, so the switch cases in read and write match the
// firmware's struct accesses.
constexpr uint32_t CR1 = offsetof(I2C_TypeDef, CR1), CR2 = offsetof(I2C_TypeDef, CR2),
                   OAR1 = offsetof(I2C_TypeDef, OAR1), OAR2 = offsetof(I2C_TypeDef, OAR2),
                   DR = offsetof(I2C_TypeDef, DR), SR1 = offsetof(I2C_TypeDef, SR1), SR2 = offsetof(I2C_TypeDef, SR2),
                   CCR = offsetof(I2C_TypeDef, CCR), TRISE = offsetof(I2C_TypeDef, TRISE),
                   FLTR = offsetof(I2C_TypeDef, FLTR);
// SR1 flags cleared by writing 0 (bus errors, arbitration, acknowledge failure, ...).
constexpr uint32_t kSr1WriteZeroToClear = 0xDF00;
constexpr uint32_t kCr1Bits = 0xBFFB;
}  // namespace

I2c::I2c(Chip& chip, const char* name, uint32_t base, uint32_t enableBit)
    : Apb1Peripheral(chip, name, base, enableBit) {}

void I2c::reset() {
    // Events are cancelled before the state is cleared, so that no queued callback can run against
    // the freshly reset registers.
    for (auto id : events_) chip_.scheduler().cancel(id);
    events_.clear();
    cr1_ = cr2_ = oar1_ = oar2_ = ccr_ = fltr_ = 0;
    trise_ = 2;
    sr1_ = sr2_ = 0;
    dr_ = 0;
    txFull_ = shifting_ = rxHeld_ = sr1Read_ = startPending_ = stopPending_ = false;
    phase_ = Phase::Idle;
    selected_ = nullptr;
}

double I2c::bitCycles() const {
    double pclk1 = chip_.rcc().pclk1Hz();
    uint32_t divider = ccr_ & 0x0FFF;
    // A zero result makes afterBits schedule nothing, so nothing happens on the bus until CCR,
    // PCLK1 and PE are all set.
    if (!divider || pclk1 <= 0 || !(cr1_ & I2C_CR1_PE)) return 0;
    // Standard mode: Thigh = Tlow = CCR. Fast mode: Tlow = 2 Thigh, or 16/9 with DUTY.
    double periods = !(ccr_ & I2C_CCR_F_S) ? 2.0 : (ccr_ & I2C_CCR_DUTY) ? 25.0 : 3.0;
    // Example: standard mode with divider 80 and PCLK1 at 16e6 gives 2 * 80 / 16e6 = 10
    // microseconds, which is then expressed in kCycleHz cycles.
    return periods * divider / pclk1 * double(kCycleHz);
}

uint32_t I2c::readCost(uint32_t offset) const {
    // Status reads cost cycles so that firmware wait loops polling these registers let simulated
    // time move on.
    return (offset == CR1 || offset == SR1 || offset == SR2) ? kStatusReadCost : 0;
}

uint32_t I2c::read(uint32_t offset, uint32_t size) {
    if (!clocked()) return 0;
    uint32_t v = 0;
    // Narrow accesses select the aligned word here; subword then picks out the bytes that were
    // addressed.
    switch (offset & ~3u) {
    case CR1:
        v = cr1_;
        break;
    case CR2:
        v = cr2_;
        break;
    case OAR1:
        v = oar1_;
        break;
    case OAR2:
        v = oar2_;
        break;
    case DR:
        v = readDr();
        break;
    case SR1:
        ++statusReads_;
        lastStatusRead_ = chip_.now();
        // Arms the SR1-then-SR2 read sequence checked under SR2 below.
        sr1Read_ = true;
        v = sr1_;
        break;
    case SR2:
        ++statusReads_;
        lastStatusRead_ = chip_.now();
        v = sr2_;
        // Reading SR1 then SR2 clears ADDR and lets the transfer go on.
        if ((sr1_ & I2C_SR1_ADDR) && sr1Read_) {
            sr1_ &= ~I2C_SR1_ADDR;
            sr1Read_ = false;
            // Once ADDR clears, transmission starts only if DR was already loaded (beginTransmit
            // returns otherwise), while reception starts clocking the first byte straight away.
            if (phase_ == Phase::Transmitting)
                beginTransmit();
            else if (phase_ == Phase::Receiving)
                beginReceive();
        }
        break;
    case CCR:
        v = ccr_;
        break;
    case TRISE:
        v = trise_;
        break;
    case FLTR:
        v = fltr_;
        break;
    default:
        break;
    }
    return subword(v, offset, size);
}

void I2c::write(uint32_t offset, uint32_t value, uint32_t size) {
    // Writes are dropped while the RCC clock gate is off, just as read returns 0.
    if (!clocked()) return;
    uint32_t aligned = offset & ~3u;
    auto merged = [&](uint32_t current) { return mergeSubword(current, offset, value, size); };
    switch (aligned) {
    case CR1:
        writeCr1(merged(cr1_));
        break;
    case CR2:
        // Each mask drops bits the register does not store.
        cr2_ = merged(cr2_) & 0x1F3F;
        break;
    case OAR1:
        oar1_ = merged(oar1_) & 0xC3FF;
        break;
    case OAR2:
        oar2_ = merged(oar2_) & 0xFF;
        break;
    case DR:
        writeDr(merged(dr_) & 0xFF);
        break;
    case SR1:
        // ORing with the complement keeps every bit outside kSr1WriteZeroToClear, so a write can
        // only clear flags in that set where it writes 0. Example: writing ~I2C_SR1_AF clears AF
        // alone, and writing 1 never sets a flag.
        sr1_ &= merged(sr1_) | ~kSr1WriteZeroToClear;
        break;
    case CCR:  // writable only while the peripheral is off
        if (!(cr1_ & I2C_CR1_PE)) ccr_ = merged(ccr_) & 0xCFFF;
        break;
    case TRISE:
        if (!(cr1_ & I2C_CR1_PE)) trise_ = merged(trise_) & 0x3F;
        break;
    case FLTR:
        fltr_ = merged(fltr_) & 0x1F;
        break;
    default:
        break;
    }
}

void I2c::writeCr1(uint32_t value) {
    if (value & I2C_CR1_SWRST) {  // held in reset while set
        reset();
        // Only SWRST is kept, so every later CR1 write without SWRST starts again from the reset
        // state.
        cr1_ = I2C_CR1_SWRST;
        return;
    }
    uint32_t old = cr1_;
    cr1_ = value & kCr1Bits;
    if (!(cr1_ & I2C_CR1_PE)) {
        // Turning PE off aborts any transfer in progress. START and STOP are then masked so that
        // they cannot stay latched while the peripheral is disabled.
        if (old & I2C_CR1_PE) {
            for (auto id : events_) chip_.scheduler().cancel(id);
            events_.clear();
            sr1_ = sr2_ = 0;
            phase_ = Phase::Idle;
            txFull_ = shifting_ = rxHeld_ = startPending_ = stopPending_ = false;
            selected_ = nullptr;
        }
        cr1_ &= ~(I2C_CR1_START | I2C_CR1_STOP);
        return;
    }
    // Only bits that rise act. A START already pending is not queued twice, and while shifting_ is
    // true the request waits for the current byte's callback to schedule it.
    uint32_t rose = cr1_ & ~old;
    if ((rose & I2C_CR1_START) && !startPending_) {
        startPending_ = true;
        if (!shifting_) afterBits(0.5, [this] { startCondition(); });
    }
    if (rose & I2C_CR1_STOP) {
        if (sr2_ & I2C_SR2_MSL) {
            stopPending_ = true;
            if (!shifting_) afterBits(0.5, [this] { stopCondition(); });
        } else {
            // With MSL clear the master does not own the bus, so STOP is dropped.
            cr1_ &= ~I2C_CR1_STOP;
        }
    }
}

void I2c::afterBits(double bits, std::function<void()> fn) {
    double c = bitCycles();
    if (c <= 0) return;  // no bus clock: nothing happens on the bus
    // Once the list grows past 32 ids, only the ids the scheduler still holds are kept, so long
    // transfers do not grow it without bound.
    if (events_.size() > 32) {
        std::vector<Scheduler::EventId> live;
        for (auto id : events_)
            if (chip_.scheduler().pending(id)) live.push_back(id);
        events_.swap(live);
    }
    // Adding 0.5 rounds to the nearest cycle. Example: half a bit at 161 cycles per bit gives 80.5
    // + 0.5 = 81 cycles.
    events_.push_back(chip_.scheduler().after(Cycles(bits * c + 0.5), std::move(fn)));
}

void I2c::startCondition() {
    // This guard makes a scheduled start whose request was already cleared do nothing.
    if (!startPending_) return;
    startPending_ = false;
    cr1_ &= ~I2C_CR1_START;
    // Error flags in the write-zero-to-clear set survive a start, while all other SR1 flags are
    // cleared and SB is set. The same path serves a repeated start.
    sr1_ = (sr1_ & kSr1WriteZeroToClear) | I2C_SR1_SB;
    sr2_ |= I2C_SR2_MSL | I2C_SR2_BUSY;
    sr1Read_ = false;
    txFull_ = shifting_ = rxHeld_ = false;
    phase_ = Phase::Addressing;
    selected_ = nullptr;
    // Devices see the condition only if no pin check is installed or the check reports the pins
    // connected. The same rule applies to every device call below.
    if (!pinsConnected_ || pinsConnected_())
        for (auto* d : devices_) d->busStart();
}

void I2c::stopCondition() {
    if (!stopPending_) return;
    stopPending_ = false;
    cr1_ &= ~I2C_CR1_STOP;
    sr2_ &= ~(I2C_SR2_MSL | I2C_SR2_BUSY | I2C_SR2_TRA);
    sr1_ &= ~(I2C_SR1_SB | I2C_SR1_ADDR | I2C_SR1_TxE | I2C_SR1_BTF);
    phase_ = Phase::Idle;
    shifting_ = txFull_ = rxHeld_ = false;
    if (!pinsConnected_ || pinsConnected_())
        for (auto* d : devices_) d->busStop();
    selected_ = nullptr;
}

void I2c::writeDr(uint32_t value) {
    uint8_t byte = uint8_t(value);
    // While SB is set, the byte written is the address byte. It takes 9 bit times: 8 bits plus the
    // acknowledge slot.
    if (sr1_ & I2C_SR1_SB) {
        // The address byte: SB clears (SR1 was read before), the byte goes out.
        sr1_ &= ~I2C_SR1_SB;
        sr1Read_ = false;
        dr_ = byte;
        shifting_ = true;
        afterBits(9, [this, byte] { addressDone(byte); });
        return;
    }
    dr_ = byte;
    // Data bytes written outside a write transfer only latch into DR.
    if (phase_ != Phase::Transmitting) return;
    sr1_ &= ~I2C_SR1_BTF;
    // The byte starts shifting at once only if the bus is free and ADDR is already cleared.
    // Otherwise it waits in DR with TxE cleared until beginTransmit or byteSent takes it.
    if (!shifting_ && !(sr1_ & I2C_SR1_ADDR)) {
        // Straight into the shift register: the data register is empty again.
        shifting_ = true;
        sr1_ |= I2C_SR1_TxE;
        afterBits(9, [this, byte] { byteSent(byte); });
    } else {
        txFull_ = true;
        sr1_ &= ~I2C_SR1_TxE;
    }
}

uint32_t I2c::readDr() {
    uint32_t v = dr_;
    sr1_ &= ~I2C_SR1_RxNE;
    // A byte held back under BTF moves into DR, and RxNE is set again. Clocking resumes only if
    // ACK is on and no stop or start is waiting; otherwise the bus stays held.
    if (rxHeld_) {
        rxHeld_ = false;
        dr_ = rxHeldByte_;
        sr1_ = (sr1_ | I2C_SR1_RxNE) & ~I2C_SR1_BTF;
        if (phase_ == Phase::Receiving && (cr1_ & I2C_CR1_ACK) && !stopPending_ && !startPending_) {
            shifting_ = true;
            afterBits(9, [this] { byteReceived(); });
        }
    }
    return v;
}

void I2c::addressDone(uint8_t byte) {
    shifting_ = false;
    bool read = byte & 1;
    I2cDevice* device = nullptr;
    if (!pinsConnected_ || pinsConnected_())
        for (auto* d : devices_)
            if (d->address7() == (byte >> 1)) device = d;
    if (!device || !device->busSelect(read)) {
        // On a NACK the phase stays Addressing; only a start or stop already requested moves the
        // bus on.
        sr1_ |= I2C_SR1_AF;  // nobody acknowledged: the master waits for a stop
        if (stopPending_) afterBits(0.5, [this] { stopCondition(); });
        else if (startPending_) afterBits(0.5, [this] { startCondition(); });
        return;
    }
    selected_ = device;
    sr1_ |= I2C_SR1_ADDR;
    sr1Read_ = false;
    if (read) {
        sr2_ &= ~I2C_SR2_TRA;
        phase_ = Phase::Receiving;
    } else {
        sr2_ |= I2C_SR2_TRA;
        // In a write transfer TxE is set at once, so the firmware can load the first data byte
        // while ADDR is still set.
        sr1_ |= I2C_SR1_TxE;
        phase_ = Phase::Transmitting;
    }
}

void I2c::beginTransmit() {
    // This runs only when a byte is waiting and the bus is free. It is called both after ADDR is
    // cleared and after each byte is sent.
    if (!txFull_ || shifting_) return;
    txFull_ = false;
    shifting_ = true;
    sr1_ |= I2C_SR1_TxE;
    uint8_t byte = dr_;
    afterBits(9, [this, byte] { byteSent(byte); });
}

void I2c::byteSent(uint8_t byte) {
    shifting_ = false;
    // An acknowledge needs connected pins, a selected device and that device's true return.
    bool ack = (!pinsConnected_ || pinsConnected_()) && selected_ && selected_->busWrite(byte);
    if (!ack) {
        sr1_ |= I2C_SR1_AF;
    } else if (txFull_) {
        beginTransmit();
        return;
    } else {
        sr1_ |= I2C_SR1_BTF;  // nothing more to send: the clock is held low
    }
    // A start takes priority over a stop here, whereas byteReceived checks the stop first.
    if (startPending_)
        afterBits(0.5, [this] { startCondition(); });
    else if (stopPending_)
        afterBits(0.5, [this] { stopCondition(); });
}

void I2c::beginReceive() {
    shifting_ = true;
    afterBits(9, [this] { byteReceived(); });
}

void I2c::byteReceived() {
    shifting_ = false;
    // With no device or no pin connection the master reads 0xFF.
    uint8_t byte = ((!pinsConnected_ || pinsConnected_()) && selected_) ? selected_->busRead() : 0xFF;
    bool ack = (cr1_ & I2C_CR1_ACK) != 0;  // the master's acknowledge of this byte
    // If the firmware has not yet read the previous byte, the new one is held back and BTF is set.
    // No further byte is clocked until readDr releases it.
    if (sr1_ & I2C_SR1_RxNE) {
        rxHeld_ = true;
        rxHeldByte_ = byte;
        sr1_ |= I2C_SR1_BTF;
    } else {
        dr_ = byte;
        sr1_ |= I2C_SR1_RxNE;
    }
    if (stopPending_) {
        afterBits(0.5, [this] { stopCondition(); });
    } else if (startPending_) {
        afterBits(0.5, [this] { startCondition(); });
    } else if (ack && !rxHeld_) {
        shifting_ = true;
        afterBits(9, [this] { byteReceived(); });
    }
}

}  // namespace sim
