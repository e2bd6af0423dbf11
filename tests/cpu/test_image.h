// A small test image of tests/cpu run under the emulator on a board of its own.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "board/board.h"
#include "cpu/elf_image.h"
#include "cpu/emulator_cpu.h"
#include "firmware.h"
#include "image_symbols.h"

struct TestImage {
    // Loads the image and makes the board; start() then resets the core on it.
    explicit TestImage(const std::string& path) {
        std::string error;
        image = sim::ElfImage::load(path, error);
        EXPECT_TRUE(image) << error;
        board = std::make_unique<sim::Board>();
    }
    // False (with a test failure) when the image did not load.
    bool start() {
        if (!image) return false;
        sim::startChipImage(*board, *image);
        cpu = static_cast<sim::EmulatorCpu*>(&board->cpu());
        return true;
    }
    // Runs far longer than any of the images needs to reach its end.
    void runToEnd() { board->runFor(sim::kCycleHz / 1000); }

    uint32_t word(uint32_t address) const {
        uint32_t v = 0;
        EXPECT_TRUE(cpu->readMemory(address, &v, 4)) << std::hex << address;
        return v;
    }
    uint32_t symbol(const char* name) const { return symbolAddress(*image, name); }

    std::optional<sim::ElfImage> image;
    std::unique_ptr<sim::Board> board;
    sim::EmulatorCpu* cpu = nullptr;
};
