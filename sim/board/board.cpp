/*
 * The board built around a Chip: it creates the monitor, codec, speaker, keyboard, button and LEDs
 * on the chip's pins, plus a NativeCpu that runs the firmware, and registers itself as the current
 * board. The codec and speaker see traffic only while the firmware has the right pins routed to
 * I2C1 and SPI3, checked on each transfer through callbacks given to the chip's units.
 */
#include "board.h"

#include <cstdio>
#include <cstdlib>

#include "core/gpio.h"
#include "core/i2c.h"
#include "core/spi.h"
#include "devices/button.h"
#include "devices/codec.h"
#include "devices/leds.h"
#include "devices/monitor.h"
#include "devices/ps2_keyboard.h"
#include "devices/speaker.h"
#include "stm32f4xx_gpio.h"

namespace sim {

namespace {
Board* g_current = nullptr;
}

Board* Board::current() { return g_current; }

Board::Board(BoardOptions options) : chip_(options) {
    monitor_ = std::make_unique<Monitor>(chip_);

    // Sound: the codec's control bus on PB6/PB9 (AF4), its audio on PA4/PC7/PC10/PC12 (AF6).
    I2c& i2c1 = chip_.i2c1();
    // Called by I2c at transfer time, so the pin routing is read as it stands then, not at
    // construction.
    i2c1.setPinCheck([this] {
        Gpio& b = gpio('B');
        return b.mode(6) == Gpio::Alternate && b.alternateFunction(6) == GPIO_AF_I2C1 &&
               b.mode(9) == Gpio::Alternate && b.alternateFunction(9) == GPIO_AF_I2C1;
    });
    if (options.codecPresent) {
        codec_ = std::make_unique<Codec>(chip_, options.codecBadRegister);
        i2c1.attachDevice(*codec_);
    }
    speaker_ = std::make_unique<Speaker>();
    chip_.spi3().setLine([this](Cycles t, bool right, bool first, uint16_t v) {
        auto routed = [this](char port, int pin) {
            Gpio& g = gpio(port);
            return g.mode(pin) == Gpio::Alternate && g.alternateFunction(pin) == GPIO_AF_SPI3;
        };
        if (routed('A', 4) && routed('C', 7) && routed('C', 10) && routed('C', 12)) speaker_->receive(t, right, first, v);
    });
    ps2Keyboard_ = std::make_unique<Ps2Keyboard>(chip_, gpio('A'), 2, 1);
    button_ = std::make_unique<UserButton>(chip_, gpio('A'), 0);
    leds_ = std::make_unique<Leds>(gpio('D'));
    cpu_ = std::make_unique<NativeCpu>(chip_);
    // The destructor puts this board back, so nested boards unwind to the outer one.
    previous_ = g_current;
    g_current = this;
}

Board::~Board() {
    cpu_.reset();  // the firmware's thread stops while the devices still stand
    g_current = previous_;
}

void Board::useCpu(std::unique_ptr<Cpu> cpu) { cpu_ = std::move(cpu); }

NativeCpu& Board::native() {
    // Null for any Cpu put in through useCpu that is not a NativeCpu.
    auto* native = dynamic_cast<NativeCpu*>(cpu_.get());
    if (!native) {
        std::fprintf(stderr, "board: the firmware does not run natively on this board\n");
        std::abort();
    }
    return *native;
}

}  // namespace sim
