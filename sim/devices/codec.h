// The board's audio codec on I2C1 at address 0x4A: its control port (a register map
// with auto-increment, read-back) and its reset pin PD4, held in reset while low.
// How the registers act on the outputs is not modelled.
#pragma once
#include <array>
#include <vector>

#include "core/i2c.h"

namespace sim {

class Codec : public I2cDevice {
public:
    static constexpr uint8_t kAddress = 0x4A;
    static constexpr int kRegisters = 0x35;

    // `badRegister` (0..0x34) reads back its value with every bit inverted; -1 for none.
    Codec(Chip& chip, int badRegister = -1);

    uint8_t address7() const override { return kAddress; }
    void busStart() override;
    bool busSelect(bool read) override;
    bool busWrite(uint8_t byte) override;
    uint8_t busRead() override;

    bool inReset() const { return inReset_; }
    uint8_t reg(int r) const { return regs_[size_t(r)]; }

    struct Write {
        Cycles time;
        uint8_t reg;
        uint8_t value;
    };
    // Every register write received since power-up, in order.
    const std::vector<Write>& writes() const { return writes_; }

private:
    void resetRegisters();

    Chip& chip_;
    int badRegister_;
    std::array<uint8_t, kRegisters> regs_{};
    bool inReset_ = true;
    bool expectMap_ = false;  // the next byte written is the register address
    uint8_t map_ = 0;
    bool increment_ = false;
    std::vector<Write> writes_;
};

}  // namespace sim
