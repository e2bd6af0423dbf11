// Registers at DMA1's address for tests that run before the board has its DMA model.
#pragma once
#include <memory>

#include "core/register_file.h"

inline std::unique_ptr<sim::RegisterFile> dmaStandIn(sim::Board& board) {
    auto dma = std::make_unique<sim::RegisterFile>(board, "DMA1", 0x40026000u, 0x400);
    board.attach(*dma);
    return dma;
}
