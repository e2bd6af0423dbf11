// Discrete-event scheduler on a 64-bit count of 168 MHz system-clock cycles.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

namespace sim {

using Cycles = uint64_t;
constexpr uint64_t kCycleHz = 168000000;  // the time base: one cycle of the 168 MHz clock

class Scheduler {
public:
    using EventId = uint64_t;  // never 0

    Cycles now() const { return now_; }

    // Runs fn when the clock reaches `at` (at the current time if `at` lies in the past).
    // Events due at the same time run in the order they were made.
    EventId at(Cycles at, std::function<void()> fn);
    EventId after(Cycles delay, std::function<void()> fn) { return at(now_ + delay, std::move(fn)); }
    void cancel(EventId id);
    bool pending(EventId id) const {
        const uint32_t slot = uint32_t(id) - 1;
        return slot < slots_.size() && slots_[slot].generation == uint32_t(id >> 32);
    }

    // Time of the earliest event, or UINT64_MAX.
    Cycles nextEventTime() {
        while (!queue_.empty() && !live(queue_.front())) popFront();
        return queue_.empty() ? UINT64_MAX : queue_.front().time;
    }
    // Runs every event due up to `until` in time order, then sets the clock to `until`.
    void runUntil(Cycles until);

private:
    // An event's function lives in a slot; the slot's generation changes when the event
    // runs or is cancelled, which leaves its queue entry stale.
    struct Slot {
        std::function<void()> fn;
        uint32_t generation = 1;
    };
    struct Entry {
        Cycles time;
        uint64_t order;
        uint32_t slot, generation;
        bool operator>(const Entry& o) const { return time != o.time ? time > o.time : order > o.order; }
    };
    bool live(const Entry& e) const { return slots_[e.slot].generation == e.generation; }
    void popFront();
    void release(uint32_t slot);

    Cycles now_ = 0;
    uint64_t nextOrder_ = 0;
    std::vector<Entry> queue_;  // a heap, earliest first
    std::vector<Slot> slots_;
    std::vector<uint32_t> free_;
};

}  // namespace sim
