// A PS/2 keyboard on two open-collector lines (clock and data, pulled up by the host's
// pins). It sends device-to-host frames of 11 bits (start 0, eight data bits least
// significant first, odd parity, stop 1), each bit put on the data line in the clock's
// high phase, a quarter period before the clock falls, and held until a quarter period
// after it rises again. Keys are sent in scan code set 2. For tests it can also send
// damaged frames.
#pragma once
#include <cstdint>
#include <deque>
#include <vector>

#include "core/scheduler.h"

namespace sim {

class Chip;
class Gpio;

enum class Ps2Fault : uint8_t {
    None,
    BadStart,     // start bit 1
    BadStop,      // stop bit 0
    BadParity,    // parity bit inverted
    MissingEdge,  // one bit goes by without its clock pulse
    ExtraEdge,    // one bit gets a second clock pulse
};

// A key of scan code set 2: its make code and prefix (0, 0xE0, or 0xE1 for Pause).
struct Ps2Key {
    uint8_t code;
    uint8_t prefix = 0;
    bool operator==(const Ps2Key& o) const { return code == o.code && prefix == o.prefix; }
};
constexpr Ps2Key kPs2Pause{0x77, 0xE1};

struct Ps2KeyAction {
    Ps2Key key;
    bool press;
};

class Ps2Keyboard {
public:
    static constexpr double kMinClockHz = 10000.0, kMaxClockHz = 16700.0;

    Ps2Keyboard(Chip& chip, Gpio& port, int clockPin, int dataPin);

    // Clock rate of the frames; outside 10 to 16.7 kHz it is refused (returns false).
    bool setClockHz(double hz);
    Cycles clockPeriod() const { return period_; }
    // Idle time between the end of one frame and the start of the next.
    void setFrameGap(Cycles gap) { gap_ = gap; }

    // Queues one byte as a frame, damaged if asked. For the edge faults `faultBit` is the
    // bit (0 start, 1-8 data, 9 parity, 10 stop) that loses its pulse or gets a second one.
    void sendByte(uint8_t byte, Ps2Fault fault = Ps2Fault::None, int faultBit = 5);
    // The bytes of a key press (make code, with its prefix) or release (0xF0 and the make
    // code, after the 0xE0 prefix for extended keys; Pause sends its whole sequence on the
    // press and nothing on the release).
    void press(Ps2Key key);
    void release(Ps2Key key);
    static std::vector<uint8_t> makeBytes(Ps2Key key);
    static std::vector<uint8_t> breakBytes(Ps2Key key);
    // Performs the actions one after another from time `start` on, `interval` apart.
    void schedule(Cycles start, const std::vector<Ps2KeyAction>& actions, Cycles interval);

    // Nothing queued, scheduled or on the wire.
    bool idle() const { return !sending_ && frames_.empty() && scheduledActions_ == 0; }

private:
    struct Slot {
        bool data;
        bool pulse;
    };
    void startNext();
    void beginSlot();
    void setLine(int pin, bool high);

    Chip& chip_;
    Gpio& port_;
    int clockPin_, dataPin_;
    Cycles period_;
    Cycles gap_;
    std::deque<std::vector<Slot>> frames_;
    std::vector<Slot> current_;
    size_t slot_ = 0;
    bool sending_ = false;
    uint64_t scheduledActions_ = 0;
};

}  // namespace sim
