// The side that runs the firmware on the chip: the board drives time through it.
#pragma once
#include "core/scheduler.h"

namespace sim {

class Cpu {
public:
    virtual ~Cpu() = default;
    // Runs the firmware and the chip's events up to time t.
    virtual void runUntil(Cycles t) = 0;
    virtual bool firmwareRunning() const = 0;
    // The exception being served (0 in thread mode).
    virtual int activeVector() const = 0;
    bool inHandler() const { return activeVector() != 0; }
};

}  // namespace sim
