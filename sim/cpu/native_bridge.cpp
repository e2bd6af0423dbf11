// The firmware's side of the bus on the host: register accesses and the idle hint reach
// the current native CPU.
#include <cstdio>
#include <cstdlib>

#include "native_cpu.h"

namespace {
sim::NativeCpu& cpu() {
    sim::NativeCpu* c = sim::NativeCpu::current();
    if (!c) {
        std::fprintf(stderr, "board: a register was used with no board model running\n");
        std::abort();
    }
    return *c;
}
}  // namespace

extern "C" uint32_t platformRegRead(uint32_t address, uint32_t size) { return cpu().read(address, size); }
extern "C" void platformRegWrite(uint32_t address, uint32_t value, uint32_t size) {
    cpu().write(address, value, size);
}
extern "C" void platformIdle(void) { cpu().idle(); }
extern "C" void platformBusy(uint32_t cycles) {
    if (sim::NativeCpu* c = sim::NativeCpu::current()) c->busy(cycles);
}
extern "C" uint32_t* platformFaultFrame(void) { return cpu().faultFrame(); }
