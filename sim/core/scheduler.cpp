/*
 * Stores callbacks in reusable slots and orders their due times in a min-heap, by time and then by
 * creation order. An id packs the slot's generation above slot + 1. Running or cancelling an event
 * bumps that generation, which makes both its id and its heap entry stale.
 */
#include "scheduler.h"

#include <algorithm>

namespace sim {

Scheduler::EventId Scheduler::at(Cycles time, std::function<void()> fn) {
    if (time < now_) time = now_;
    uint32_t slot;
    if (free_.empty()) {
        slot = uint32_t(slots_.size());
        slots_.emplace_back();
    } else {
        slot = free_.back();
        free_.pop_back();
    }
    Slot& s = slots_[slot];
    s.fn = std::move(fn);
    queue_.push_back({time, nextOrder_++, slot, s.generation});
    std::push_heap(queue_.begin(), queue_.end(), std::greater<Entry>());
    return EventId(s.generation) << 32 | (slot + 1);
}

void Scheduler::release(uint32_t slot) {
    Slot& s = slots_[slot];
    s.fn = nullptr;
    ++s.generation;
    free_.push_back(slot);
}

void Scheduler::cancel(EventId id) {
    if (pending(id)) release(uint32_t(id) - 1);
}

void Scheduler::popFront() {
    std::pop_heap(queue_.begin(), queue_.end(), std::greater<Entry>());
    queue_.pop_back();
}

void Scheduler::runUntil(Cycles until) {
    for (;;) {
        Cycles t = nextEventTime();
        if (t > until) break;
        const uint32_t slot = queue_.front().slot;
        popFront();
        // Freeing the slot before fn runs lets the callback schedule new events, even into this
        // same slot.
        std::function<void()> fn = std::move(slots_[slot].fn);
        release(slot);
        now_ = t;
        fn();
    }
    if (until > now_) now_ = until;
}

}  // namespace sim
