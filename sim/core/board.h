// The board: the STM32F407's memory map and devices on one scheduler, and the thread the
// firmware runs in.
#pragma once
#include <array>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "peripheral.h"
#include "scheduler.h"

namespace sim {

class Rcc;
class Flash;
class Pwr;
class Scb;
class Nvic;
class SysTickTimer;
class Gpio;
class Dma;
class Timer;
class Monitor;
class I2c;
class Spi;
class Codec;
class Speaker;
class Syscfg;
class Exti;
class Ps2Keyboard;
class UserButton;
class Leds;

// The Cortex-M4's interrupt entry: cycles from a device's request to its handler's start.
constexpr Cycles kInterruptEntryCycles = 12;

struct BoardOptions {
    bool crystal = true;          // the 8 MHz crystal starts
    Cycles hseStartupCycles = 3000;
    // When non-zero, the crystal reports ready from this read of RCC CR after HSEON (1-based)
    // instead of after hseStartupCycles.
    uint32_t hseReadyAtRead = 0;
    Cycles pllLockCycles = 2000;

    // Sound: the codec on I2C1.
    bool codecPresent = true;     // false: nothing answers at the codec's address
    int codecBadRegister = -1;    // a codec register (0..0x34) that reads back wrong
    // Cycles from a device's interrupt request to its handler's start; 0 runs handlers at
    // the request.
    Cycles interruptLatency = kInterruptEntryCycles;
};

// Cycles a read of a status register costs the processor.
constexpr uint32_t kStatusReadCost = 4;
// How far an idle hint moves the clock when no event is due sooner.
constexpr Cycles kIdleQuantum = 16800;

using Handler = void (*)();

// Thrown inside the firmware's thread to unwind it when the board shuts down.
struct FirmwareStopped {};

class Board {
public:
    explicit Board(BoardOptions options = {});
    ~Board();
    Board(const Board&) = delete;
    Board& operator=(const Board&) = delete;

    // The board the firmware's register accesses reach (the most recently made one).
    static Board* current();

    const BoardOptions& options() const { return options_; }
    Scheduler& scheduler() { return scheduler_; }
    Cycles now() const { return scheduler_.now(); }

    // Bus: a firmware access. Unmapped addresses abort with a message (a bus fault).
    uint32_t read(uint32_t address, uint32_t size);
    void write(uint32_t address, uint32_t value, uint32_t size);
    Peripheral* find(uint32_t address);
    void attach(Peripheral& p);

    // The firmware's wait-loop hint: the processor has nothing to do until the next event.
    void idle();
    // The firmware's hint that its code just did `cycles` of work: on its thread the clock
    // moves on by them, serving what falls due meanwhile; elsewhere nothing happens.
    void busy(Cycles cycles);

    // Register writes of the firmware, in order.
    struct WriteRecord {
        Cycles time;
        uint32_t address;
        uint32_t value;
        uint32_t size;
    };
    void recordWrites(bool on) { recording_ = on; }
    const std::vector<WriteRecord>& writes() const { return writes_; }

    // Interrupts. The handler of a vector number (16 + n for device interrupt n) comes
    // from the vector table the firmware was linked with.
    void setVectorTable(const Handler* table, int entries);
    // Serves pending enabled device interrupts one at a time in vector order, unless a
    // handler is already running (none nests).
    void serviceInterrupts();
    // Takes a core exception (NMI = 2, HardFault = 3, ...) at once.
    void takeException(int vector);
    // Takes a hard fault whose stacked exception frame (r0, r1, r2, r3, r12, lr, pc, xPSR)
    // is `frame`.
    void takeHardFault(uint32_t* frame) {
        faultFrame_ = frame;
        takeException(3);
    }
    uint32_t* faultFrame() const { return faultFrame_; }
    bool inHandler() const { return activeVector_ != 0; }
    int activeVector() const { return activeVector_; }

    // Time. On the controller's side: runs the firmware's thread if one was started,
    // else the events and interrupt handlers in the calling thread.
    void runFor(Cycles cycles) { runUntil(now() + cycles); }
    void runUntil(Cycles t);
    // Starts the firmware's code in a thread of its own; it runs only inside runUntil.
    void startFirmware(std::function<void()> entry);
    bool firmwareRunning() const { return fwThread_.joinable() && !fwDone_; }

    Rcc& rcc() { return *rcc_; }
    Flash& flash() { return *flash_; }
    Pwr& pwr() { return *pwr_; }
    Scb& scb() { return *scb_; }
    Nvic& nvic() { return *nvic_; }
    Gpio& gpio(char port);  // 'A' to 'E'

    Dma& dma(int unit);  // 1 or 2
    Timer& tim1() { return *tim1_; }
    Timer& tim3() { return *tim3_; }
    Timer& tim8() { return *tim8_; }
    Monitor& monitor() { return *monitor_; }  // the VGA monitor on the video connector
    // Brings the DMA streams' paced runs up to time t (before anything else may look).
    void catchUp(Cycles t);
    // Sound: I2C1 with the codec, SPI3 (I2S3) and the speaker on its data line.
    I2c& i2c1() { return *i2c1_; }
    Spi& spi3() { return *spi3_; }
    Codec* codec() { return codec_.get(); }  // null when the codec is missing
    Speaker& speaker() { return *speaker_; }
    // Keyboard input: external interrupts and the PS/2 keyboard (clock PA2, data PA1).
    Syscfg& syscfg() { return *syscfg_; }
    Ps2Keyboard& ps2Keyboard() { return *ps2Keyboard_; }
    UserButton& button() { return *button_; }  // PA0
    Leds& leds() { return *leds_; }              // PD12 to PD15

private:
    void advanceTo(Cycles t);
    void syncPoint();
    bool onFirmwareThread() const;
    void yieldToController();

    BoardOptions options_;
    Scheduler scheduler_;
    std::vector<Peripheral*> map_;
    // Recent finds by 1 KB block of addresses.
    static constexpr uint32_t kBlockBytes = 0x400;
    struct BlockEntry {
        uint32_t block = 0;
        Peripheral* peripheral = nullptr;
    };
    std::array<BlockEntry, 256> blocks_{};
    bool recording_ = false;
    std::vector<WriteRecord> writes_;
    const Handler* vectors_ = nullptr;
    int vectorCount_ = 0;
    int activeVector_ = 0;
    uint32_t* faultFrame_ = nullptr;

    // Strict hand-off between the controller and the firmware's thread.
    std::thread fwThread_;
    std::thread::id fwId_;
    std::mutex mutex_;
    std::condition_variable cv_;
    bool fwTurn_ = false;
    bool fwDone_ = false;
    bool stopping_ = false;
    Cycles stopAt_ = 0;

    std::unique_ptr<Rcc> rcc_;
    std::unique_ptr<Flash> flash_;
    std::unique_ptr<Pwr> pwr_;
    std::unique_ptr<Scb> scb_;
    std::unique_ptr<Nvic> nvic_;
    std::unique_ptr<SysTickTimer> sysTick_;
    std::unique_ptr<Gpio> gpio_[5];
    std::unique_ptr<Dma> dma_[2];
    std::unique_ptr<Timer> tim1_, tim3_, tim8_;
    std::unique_ptr<Monitor> monitor_;
    std::unique_ptr<I2c> i2c1_;
    std::unique_ptr<Spi> spi3_;
    std::unique_ptr<Codec> codec_;
    std::unique_ptr<Speaker> speaker_;
    std::unique_ptr<Syscfg> syscfg_;
    std::unique_ptr<Exti> exti_;
    std::unique_ptr<Ps2Keyboard> ps2Keyboard_;
    std::unique_ptr<UserButton> button_;
    std::unique_ptr<Leds> leds_;
    Board* previous_ = nullptr;
};

}  // namespace sim
