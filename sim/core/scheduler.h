// Discrete-event scheduler on a 64-bit count of 168 MHz system-clock cycles.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <queue>
#include <vector>

namespace sim {

using Cycles = uint64_t;
constexpr uint64_t kCycleHz = 168000000;  // the time base: one cycle of the 168 MHz clock

class Scheduler {
public:
    using EventId = uint64_t;

    Cycles now() const { return now_; }

    // Runs fn when the clock reaches `at` (at the current time if `at` lies in the past).
    EventId at(Cycles at, std::function<void()> fn);
    EventId after(Cycles delay, std::function<void()> fn) { return at(now_ + delay, std::move(fn)); }
    void cancel(EventId id);
    bool pending(EventId id) const { return events_.count(id) != 0; }

    // Time of the earliest event, or UINT64_MAX.
    Cycles nextEventTime();
    // Runs every event due up to `until` in time order, then sets the clock to `until`.
    void runUntil(Cycles until);

private:
    struct Entry {
        Cycles time;
        EventId id;
        bool operator>(const Entry& o) const { return time != o.time ? time > o.time : id > o.id; }
    };
    Cycles now_ = 0;
    EventId nextId_ = 1;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> queue_;
    std::map<EventId, std::function<void()>> events_;
};

}  // namespace sim
