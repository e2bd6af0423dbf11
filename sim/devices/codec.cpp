#include "codec.h"

#include "core/gpio.h"

namespace sim {

namespace {
constexpr int kResetPin = 4;  // PD4
constexpr uint8_t kChipId = 0x01;
constexpr uint8_t kIncrement = 0x80;  // bit 7 of the register address: auto-increment
// Registers the control port never takes a write into: the chip identity and the status.
bool readOnly(int r) { return r == kChipId || r == 0x2E || r == 0x30 || r == 0x31; }
}  // namespace

Codec::Codec(Chip& chip, int badRegister) : chip_(chip), badRegister_(badRegister) {
    resetRegisters();
    Gpio& d = chip.gpio('D');
    inReset_ = !d.level(kResetPin);
    d.listen([this](Cycles, uint16_t, uint16_t levels) {
        bool low = !((levels >> kResetPin) & 1);
        if (low && !inReset_) resetRegisters();
        inReset_ = low;
    });
}

// Power-on values: the identity, power control 1 powered down, and a few others that
// are not 0; the firmware writes every register it relies on.
void Codec::resetRegisters() {
    regs_.fill(0);
    regs_[kChipId] = 0xE3;  // chip identity and revision
    regs_[0x02] = 0x01;     // powered down
    regs_[0x04] = 0x05;
    regs_[0x05] = 0xA0;
    regs_[0x08] = 0x81;
    regs_[0x09] = 0x81;
    regs_[0x0A] = 0xA5;
    map_ = 0;
    increment_ = false;
    expectMap_ = false;
}

void Codec::busStart() { expectMap_ = false; }

bool Codec::busSelect(bool read) {
    if (inReset_) return false;
    expectMap_ = !read;
    return true;
}

bool Codec::busWrite(uint8_t byte) {
    if (inReset_) return false;
    if (expectMap_) {
        expectMap_ = false;
        map_ = byte & 0x7F;
        increment_ = (byte & kIncrement) != 0;
        return true;
    }
    if (map_ < kRegisters) {
        writes_.push_back({chip_.now(), map_, byte});
        if (!readOnly(map_)) regs_[map_] = byte;
    }
    if (increment_) map_ = uint8_t((map_ + 1) & 0x7F);
    return true;
}

uint8_t Codec::busRead() {
    if (inReset_) return 0xFF;
    uint8_t v = map_ < kRegisters ? regs_[map_] : 0;
    if (map_ == badRegister_) v = uint8_t(~v);
    if (increment_) map_ = uint8_t((map_ + 1) & 0x7F);
    return v;
}

}  // namespace sim
