#include "gpio.h"

namespace sim {

namespace {
constexpr uint32_t MODER = 0x00, OSPEEDR = 0x08, PUPDR = 0x0C, IDR = 0x10, ODR = 0x14, BSRR = 0x18;
}

Gpio::Gpio(Board& board, char port)
    : RegisterFile(board, std::string("GPIO") + port, 0x40020000u + 0x400u * uint32_t(port - 'A'), 0x400),
      port_(port) {
    // Reset values: the debug pins of ports A and B are in their alternate functions.
    if (port == 'A') {
        word(MODER) = 0xA8000000;
        word(OSPEEDR) = 0x0C000000;
        word(PUPDR) = 0x64000000;
    } else if (port == 'B') {
        word(MODER) = 0x00000280;
        word(OSPEEDR) = 0x000000C0;
        word(PUPDR) = 0x00000100;
    }
    board.attach(*this);
    update();
}

void Gpio::update() {
    uint16_t next = 0;
    uint32_t odrValue = reg(ODR);
    for (int pin = 0; pin < 16; ++pin) {
        bool v;
        switch (mode(pin)) {
        case Output:
            v = (odrValue >> pin) & 1;
            break;
        case Alternate:
            v = (driven_ >> pin) & 1 ? (drivenLevels_ >> pin) & 1 : (alternateLevels_ >> pin) & 1;
            break;
        default:
            v = (driven_ >> pin) & 1 ? (drivenLevels_ >> pin) & 1 : pull(pin) == 1;
            break;
        }
        next |= uint16_t(v) << pin;
    }
    if (next != levels_) {
        uint16_t old = levels_;
        levels_ = next;
        for (auto& l : listeners_) l(board_.now(), old, next);
    }
}

void Gpio::drive(int pin, bool level) {
    driven_ |= uint16_t(1u << pin);
    drivenLevels_ = uint16_t((drivenLevels_ & ~(1u << pin)) | (uint32_t(level) << pin));
    update();
}

void Gpio::release(int pin) {
    driven_ &= uint16_t(~(1u << pin));
    update();
}

void Gpio::setAlternateLevel(int pin, bool level) {
    alternateLevels_ = uint16_t((alternateLevels_ & ~(1u << pin)) | (uint32_t(level) << pin));
    update();
}

void Gpio::busWriteOdr(uint32_t value, uint32_t size) {
    RegisterFile::write(ODR, value, size);
}

uint32_t Gpio::readWord(uint32_t offset) {
    if (offset == IDR) return levels_;
    if (offset == BSRR) return 0;
    return RegisterFile::readWord(offset);
}

void Gpio::writeWord(uint32_t offset, uint32_t value) {
    switch (offset) {
    case IDR:
        return;
    case BSRR: {
        uint32_t odrValue = reg(ODR);
        odrValue &= ~(value >> 16);
        odrValue |= value & 0xFFFF;  // set wins over reset
        RegisterFile::writeWord(ODR, odrValue & 0xFFFF);
        break;
    }
    case ODR:
        RegisterFile::writeWord(ODR, value & 0xFFFF);
        break;
    default:
        RegisterFile::writeWord(offset, value);
        break;
    }
    update();
}

}  // namespace sim
