/*
 * Models a GPIO port's registers and its sixteen pin levels. Register writes, external drives and
 * peripherals' alternate levels all end in update, which derives the levels from the masks that
 * updateMasks builds out of MODER, PUPDR, AFR and each pin's alternate source, and tells listeners
 * only when a level changes. DMA writes to ODR carry a time, so paced writes report at their own
 * time, and a batch run stores only its last value in ODR while listeners still get every
 * intermediate change.
 */
#include "gpio.h"

#include "stm32f4xx.h"

namespace sim {

namespace {
constexpr uint32_t MODER = offsetof(GPIO_TypeDef, MODER), OSPEEDR = offsetof(GPIO_TypeDef, OSPEEDR),
                   PUPDR = offsetof(GPIO_TypeDef, PUPDR), IDR = offsetof(GPIO_TypeDef, IDR),
                   ODR = offsetof(GPIO_TypeDef, ODR), BSRR = offsetof(GPIO_TypeDef, BSRR),
                   AFRL = offsetof(GPIO_TypeDef, AFR[0]), AFRH = offsetof(GPIO_TypeDef, AFR[1]);
}

// Ports sit at equal strides from port A, so port 'C' lies two strides above GPIOA_BASE.
Gpio::Gpio(Chip& chip, char port)
    : RegisterFile(chip, std::string("GPIO") + port, GPIOA_BASE + (GPIOB_BASE - GPIOA_BASE) * uint32_t(port - 'A'), 0x400),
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
    chip.attach(*this);
    // updateMasks must run before update, which reads the masks it builds.
    updateMasks();
    update();
}

void Gpio::updateMasks() {
    outputMask_ = alternateMask_ = pullUpMask_ = 0;
    for (int pin = 0; pin < 16; ++pin) {
        uint16_t bit = uint16_t(1u << pin);
        if (mode(pin) == Output) outputMask_ |= bit;
        // An alternate-function pin whose selected function is not the one driving it
        // is not driven.
        bool selected = alternateSource_[pin] < 0 || uint32_t(alternateSource_[pin]) == alternateFunction(pin);
        // A source of -1 names no function, so the pin is driven whatever AFR selects.
        if (mode(pin) == Alternate && selected) alternateMask_ |= bit;
        if (pull(pin) == 1) pullUpMask_ |= bit;
    }
}

void Gpio::update(Cycles at) {
    // Outputs from ODR; alternate-function pins from their peripheral; inputs from their
    // pull; a device outside driving a pin that is not an output wins.
    uint16_t inputs = uint16_t(~(outputMask_ | alternateMask_));
    // The level a non-output pin takes with no outside driver: its peripheral's level if alternate
    // and selected, 1 if pulled up, otherwise 0.
    uint16_t undriven = uint16_t((alternateMask_ & alternateLevels_) | (inputs & pullUpMask_));
    uint16_t notOutput = uint16_t(~outputMask_);
    // Example: an input pin with a pull-up reads 1 until drive(pin, false) overrides it, while an
    // output pin ignores driven_ and follows ODR.
    uint16_t next = uint16_t((reg(ODR) & outputMask_) |
                             (notOutput & ((driven_ & drivenLevels_) | (~driven_ & undriven))));
    if (next != levels_) {
        uint16_t old = levels_;
        levels_ = next;
        for (auto& l : listeners_) l(at, old, next);
        for (PinListener* l : pinListeners_) l->pinsChanged(at, old, next);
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

void Gpio::setAlternateLevel(int pin, bool level, int function) {
    alternateLevels_ = uint16_t((alternateLevels_ & ~(1u << pin)) | (uint32_t(level) << pin));
    // Masks are rebuilt only when the driving function changes, since the selection test in
    // updateMasks depends on it.
    if (alternateSource_[pin] != function) {
        alternateSource_[pin] = int8_t(function);
        updateMasks();
    }
    update();
}

void Gpio::busWriteOdr(uint32_t value, uint32_t size) {
    RegisterFile::write(ODR, value, size);
}

void Gpio::busWriteOdr(uint32_t value, uint32_t size, Cycles at) {
    // Bypasses Gpio::writeWord so that update runs at `at` rather than the chip's now.
    RegisterFile::writeWord(ODR, mergeSubword(reg(ODR), ODR, value, size) & 0xFFFF);
    update(at);
}

void Gpio::busWriteOdrRun(Cycles first, Cycles step, const uint8_t* data, uint32_t count, uint32_t itemBytes) {
    if (count == 0) return;
    // Byte writes reach the register's low byte, wider ones all its 16 bits.
    const uint16_t written = itemBytes == 1 ? 0x00FF : 0xFFFF;
    // The mask keeps only output pins within the written bytes, so a byte run never moves pins 8
    // to 15.
    const PinRun run{first, step, data, count, itemBytes, levels_, uint16_t(outputMask_ & written)};
    const uint8_t* last = data + size_t(count - 1) * itemBytes;
    uint32_t lastValue = itemBytes == 1 ? last[0] : uint32_t(last[0]) | uint32_t(last[1]) << 8;
    // ODR keeps only the final item; the PinRun carries the earlier values to listeners.
    RegisterFile::writeWord(ODR, (reg(ODR) & ~uint32_t(written)) | (lastValue & written));
    if (!run.mask) return;
    if (!listeners_.empty())
        run.forEachChange([this](Cycles t, uint16_t old, uint16_t now) {
            // levels_ follows each change, so a listener reading levels() sees the level at that
            // write's time.
            levels_ = now;
            for (auto& l : listeners_) l(t, old, now);
        });
    levels_ = run.level(count - 1);
    for (PinListener* l : pinListeners_) l->pinRun(run);
}

bool Gpio::isOdr(uint32_t address) const { return address == base() + ODR; }

uint32_t Gpio::readWord(uint32_t offset) {
    // IDR is never stored: a read returns the computed levels.
    if (offset == IDR) return levels_;
    if (offset == BSRR) return 0;
    return RegisterFile::readWord(offset);
}

void Gpio::writeWord(uint32_t offset, uint32_t value) {
    switch (offset) {
    case IDR:
        return;
    case BSRR: {
        // Example: 0x00010001 clears bit 0 from the high half, then sets it from the low half,
        // leaving it at 1.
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
        // Only these registers feed the masks; other stored writes, such as OSPEEDR, leave the
        // levels unchanged.
        if (offset == MODER || offset == PUPDR || offset == AFRL || offset == AFRH) updateMasks();
        break;
    }
    update();
}

}  // namespace sim
