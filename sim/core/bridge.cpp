// The firmware's side of the bus on the host: register accesses and the idle hint reach
// the current board.
#include <cstdio>
#include <cstdlib>

#include "board.h"

namespace {
sim::Board& board() {
    sim::Board* b = sim::Board::current();
    if (!b) {
        std::fprintf(stderr, "board: a register was used with no board model running\n");
        std::abort();
    }
    return *b;
}
}  // namespace

extern "C" uint32_t platformRegRead(uint32_t address, uint32_t size) { return board().read(address, size); }
extern "C" void platformRegWrite(uint32_t address, uint32_t value, uint32_t size) {
    board().write(address, value, size);
}
extern "C" void platformIdle(void) { board().idle(); }
extern "C" void platformBusy(uint32_t cycles) {
    if (sim::Board* b = sim::Board::current()) b->busy(cycles);
}
extern "C" uint32_t* platformFaultFrame(void) { return board().faultFrame(); }
