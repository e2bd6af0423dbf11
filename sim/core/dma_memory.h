// A block of memory the DMA streams reach: its bus addresses and where it lies on the host.
#pragma once
#include <cstdint>

namespace sim {

struct DmaMemoryRegion {
    uint32_t begin;  // first bus address
    uint32_t end;    // one past the last
    uint8_t* host;   // host address of `begin`
};

}  // namespace sim
