#include "ps2_keyboard.h"

#include "core/chip.h"
#include "core/gpio.h"

namespace sim {

namespace {
constexpr double kDefaultClockHz = 12500.0;
// A host holding the clock low inhibits the keyboard; it looks again this much later.
constexpr Cycles kInhibitRetry = kCycleHz / 10000;
}  // namespace

Ps2Keyboard::Ps2Keyboard(Chip& chip, Gpio& port, int clockPin, int dataPin)
    : chip_(chip),
      port_(port),
      clockPin_(clockPin),
      dataPin_(dataPin),
      period_(Cycles(double(kCycleHz) / kDefaultClockHz)),
      gap_(2 * period_) {}

bool Ps2Keyboard::setClockHz(double hz) {
    if (!(hz >= kMinClockHz && hz <= kMaxClockHz)) return false;
    period_ = Cycles(double(kCycleHz) / hz + 0.5);
    return true;
}

void Ps2Keyboard::setLine(int pin, bool high) {
    // Open collector: the keyboard pulls low or lets the pull-up have the line.
    if (high)
        port_.release(pin);
    else
        port_.drive(pin, false);
}

void Ps2Keyboard::sendByte(uint8_t byte, Ps2Fault fault, int faultBit) {
    bool bits[11];
    bits[0] = false;
    bool parity = true;  // odd parity: the nine bits hold an odd number of ones
    for (int i = 0; i < 8; ++i) {
        bits[1 + i] = (byte >> i) & 1;
        parity ^= bits[1 + i];
    }
    bits[9] = parity;
    bits[10] = true;
    if (fault == Ps2Fault::BadStart) bits[0] = true;
    if (fault == Ps2Fault::BadStop) bits[10] = false;
    if (fault == Ps2Fault::BadParity) bits[9] = !bits[9];
    std::vector<Slot> frame;
    for (int i = 0; i < 11; ++i) {
        frame.push_back({bits[i], !(fault == Ps2Fault::MissingEdge && i == faultBit)});
        if (fault == Ps2Fault::ExtraEdge && i == faultBit) frame.push_back({bits[i], true});
    }
    frames_.push_back(std::move(frame));
    if (!sending_) startNext();
}

std::vector<uint8_t> Ps2Keyboard::makeBytes(Ps2Key key) {
    if (key == kPs2Pause) return {0xE1, 0x14, 0x77, 0xE1, 0xF0, 0x14, 0xF0, 0x77};
    if (key.prefix) return {key.prefix, key.code};
    return {key.code};
}

std::vector<uint8_t> Ps2Keyboard::breakBytes(Ps2Key key) {
    if (key == kPs2Pause) return {};
    if (key.prefix) return {key.prefix, 0xF0, key.code};
    return {0xF0, key.code};
}

void Ps2Keyboard::press(Ps2Key key) {
    for (uint8_t b : makeBytes(key)) sendByte(b);
}

void Ps2Keyboard::release(Ps2Key key) {
    for (uint8_t b : breakBytes(key)) sendByte(b);
}

void Ps2Keyboard::schedule(Cycles start, const std::vector<Ps2KeyAction>& actions, Cycles interval) {
    Cycles t = start;
    for (const Ps2KeyAction& a : actions) {
        ++scheduledActions_;
        chip_.scheduler().at(t, [this, a] {
            --scheduledActions_;
            if (a.press)
                press(a.key);
            else
                release(a.key);
        });
        t += interval;
    }
}

void Ps2Keyboard::startNext() {
    if (frames_.empty()) {
        sending_ = false;
        return;
    }
    sending_ = true;
    if (!port_.level(clockPin_)) {  // inhibited (or nobody pulls the line up yet)
        chip_.scheduler().after(kInhibitRetry, [this] { startNext(); });
        return;
    }
    current_ = std::move(frames_.front());
    frames_.pop_front();
    slot_ = 0;
    beginSlot();
}

// One bit: data set at the start, clock low a quarter period later, high again at three
// quarters (the rising edge the host samples on); the next bit starts a quarter period
// after that rising edge.
void Ps2Keyboard::beginSlot() {
    Scheduler& s = chip_.scheduler();
    if (slot_ == current_.size()) {
        setLine(dataPin_, true);
        s.after(gap_, [this] { startNext(); });
        return;
    }
    const Slot& bit = current_[slot_];
    setLine(dataPin_, bit.data);
    if (bit.pulse) {
        s.after(period_ / 4, [this] { setLine(clockPin_, false); });
        s.after(3 * period_ / 4, [this] { setLine(clockPin_, true); });
    }
    s.after(period_, [this] {
        ++slot_;
        beginSlot();
    });
}

}  // namespace sim
