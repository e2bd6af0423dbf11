// I2C bus master (I2C1): control, data and status registers, the bus clock from CCR and
// PCLK1, start and stop conditions, address and data bytes to devices on the bus with
// their acknowledge, and the event flags the driver polls. Slave mode is not modelled.
#pragma once
#include <functional>
#include <vector>

#include "apb1_peripheral.h"

namespace sim {

// A device on the bus, as the master sees it.
class I2cDevice {
public:
    virtual ~I2cDevice() = default;
    virtual uint8_t address7() const = 0;
    // A start or repeated start condition.
    virtual void busStart() {}
    // The address byte named this device; returns whether it acknowledges.
    virtual bool busSelect(bool read) = 0;
    // A byte written by the master; returns whether it is acknowledged.
    virtual bool busWrite(uint8_t byte) = 0;
    // The next byte the master reads.
    virtual uint8_t busRead() = 0;
    // A stop condition.
    virtual void busStop() {}
};

class I2c : public Apb1Peripheral {
public:
    // `enableBit` is the peripheral's bit in RCC APB1ENR and APB1RSTR.
    I2c(Chip& chip, const char* name, uint32_t base, uint32_t enableBit);

    uint32_t read(uint32_t offset, uint32_t size) override;
    void write(uint32_t offset, uint32_t value, uint32_t size) override;
    uint32_t readCost(uint32_t offset) const override;

    void attachDevice(I2cDevice& device) { devices_.push_back(&device); }
    // Whether SCL and SDA reach the board's bus (the pins' alternate function).
    void setPinCheck(std::function<bool()> connected) { pinsConnected_ = std::move(connected); }

    // One SCL period in system-clock cycles from CCR and PCLK1, or 0 without a clock.
    double bitCycles() const;
    uint32_t sr1() const { return sr1_; }
    uint32_t sr2() const { return sr2_; }
    // Reads of SR1 and SR2 so far (each poll of a wait loop reads one or both).
    uint64_t statusReads() const { return statusReads_; }
    Cycles lastStatusRead() const { return lastStatusRead_; }

private:
    enum class Phase { Idle, Addressing, Transmitting, Receiving };

    void reset() override;
    void writeCr1(uint32_t value);
    void writeDr(uint32_t value);
    uint32_t readDr();
    void afterBits(double bits, std::function<void()> fn);
    void startCondition();
    void stopCondition();
    void addressDone(uint8_t byte);
    void beginTransmit();
    void byteSent(uint8_t byte);
    void beginReceive();
    void byteReceived();
    I2cDevice* selected() const { return selected_; }

    uint32_t cr1_ = 0, cr2_ = 0, oar1_ = 0, oar2_ = 0, ccr_ = 0, trise_ = 2, fltr_ = 0;
    uint32_t sr1_ = 0, sr2_ = 0;
    uint8_t dr_ = 0;
    bool txFull_ = false;    // a byte waits in DR to be sent
    bool shifting_ = false;  // a byte is on the bus
    bool rxHeld_ = false;    // a received byte waits in the shift register (BTF)
    uint8_t rxHeldByte_ = 0;
    bool sr1Read_ = false;   // SR1 was read since the last event that needs it
    bool startPending_ = false, stopPending_ = false;
    Phase phase_ = Phase::Idle;
    I2cDevice* selected_ = nullptr;
    std::vector<I2cDevice*> devices_;
    std::function<bool()> pinsConnected_;
    std::vector<Scheduler::EventId> events_;
    uint64_t statusReads_ = 0;
    Cycles lastStatusRead_ = 0;
};

}  // namespace sim
