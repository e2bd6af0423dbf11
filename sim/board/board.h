// The board: the STM32F407, the devices wired to its pins, and the side that runs the
// firmware (natively on the host unless another one is put in).
#pragma once
#include <functional>
#include <memory>

#include "core/chip.h"
#include "cpu/cpu.h"
#include "cpu/native_cpu.h"

namespace sim {

class Monitor;
class Codec;
class Speaker;
class Ps2Keyboard;
class UserButton;
class Leds;

// The chip's options and the settings of the devices on the board.
struct BoardOptions : ChipOptions {
    // Sound: the codec on I2C1.
    bool codecPresent = true;     // false: nothing answers at the codec's address
    int codecBadRegister = -1;    // a codec register (0..0x34) that reads back wrong
};

class Board {
public:
    explicit Board(BoardOptions options = {});
    ~Board();
    Board(const Board&) = delete;
    Board& operator=(const Board&) = delete;

    // The most recently made board.
    static Board* current();

    Chip& chip() { return chip_; }
    // The side that runs the firmware. useCpu replaces the native one; call it before
    // running.
    void useCpu(std::unique_ptr<Cpu> cpu);
    Cpu& cpu() { return *cpu_; }
    NativeCpu& native();  // aborts when the firmware runs on another side

    Cycles now() const { return chip_.now(); }

    using WriteRecord = Chip::WriteRecord;
    void recordWrites(bool on) { chip_.recordWrites(on); }
    const std::vector<WriteRecord>& writes() const { return chip_.writes(); }

    void setVectorTable(const Handler* table, int entries) { native().setVectorTable(table, entries); }

    void runFor(Cycles cycles) { runUntil(now() + cycles); }
    void runUntil(Cycles t) { cpu_->runUntil(t); }
    void startFirmware(std::function<void()> entry) { native().startFirmware(std::move(entry)); }
    bool firmwareRunning() const { return cpu_->firmwareRunning(); }

    Rcc& rcc() { return chip_.rcc(); }
    Flash& flash() { return chip_.flash(); }
    Pwr& pwr() { return chip_.pwr(); }
    Scb& scb() { return chip_.scb(); }
    Nvic& nvic() { return chip_.nvic(); }
    Gpio& gpio(char port) { return chip_.gpio(port); }  // 'A' to 'E'
    Dma& dma(int unit) { return chip_.dma(unit); }       // 1 or 2
    Timer& tim1() { return chip_.tim1(); }
    Timer& tim3() { return chip_.tim3(); }
    Timer& tim8() { return chip_.tim8(); }
    Monitor& monitor() { return *monitor_; }  // the VGA monitor on the video connector
    // Sound: I2C1 with the codec, SPI3 (I2S3) and the speaker on its data line.
    I2c& i2c1() { return chip_.i2c1(); }
    Spi& spi3() { return chip_.spi3(); }
    Codec* codec() { return codec_.get(); }  // null when the codec is missing
    Speaker& speaker() { return *speaker_; }
    // Keyboard input: external interrupts and the PS/2 keyboard (clock PA2, data PA1).
    Syscfg& syscfg() { return chip_.syscfg(); }
    Ps2Keyboard& ps2Keyboard() { return *ps2Keyboard_; }
    UserButton& button() { return *button_; }  // PA0
    Leds& leds() { return *leds_; }              // PD12 to PD15

private:
    Chip chip_;
    std::unique_ptr<Monitor> monitor_;
    std::unique_ptr<Codec> codec_;
    std::unique_ptr<Speaker> speaker_;
    std::unique_ptr<Ps2Keyboard> ps2Keyboard_;
    std::unique_ptr<UserButton> button_;
    std::unique_ptr<Leds> leds_;
    std::unique_ptr<Cpu> cpu_;
    Board* previous_ = nullptr;
};

}  // namespace sim
