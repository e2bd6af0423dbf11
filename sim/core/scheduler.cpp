#include "scheduler.h"

namespace sim {

Scheduler::EventId Scheduler::at(Cycles time, std::function<void()> fn) {
    if (time < now_) time = now_;
    EventId id = nextId_++;
    events_.emplace(id, std::move(fn));
    queue_.push({time, id});
    return id;
}

void Scheduler::cancel(EventId id) { events_.erase(id); }

Cycles Scheduler::nextEventTime() {
    while (!queue_.empty() && !events_.count(queue_.top().id)) queue_.pop();
    return queue_.empty() ? UINT64_MAX : queue_.top().time;
}

void Scheduler::runUntil(Cycles until) {
    for (;;) {
        Cycles t = nextEventTime();
        if (t > until) break;
        Entry e = queue_.top();
        queue_.pop();
        auto it = events_.find(e.id);
        std::function<void()> fn = std::move(it->second);
        events_.erase(it);
        now_ = e.time;
        fn();
    }
    if (until > now_) now_ = until;
}

}  // namespace sim
