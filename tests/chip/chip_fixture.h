// The target build's images under the instruction emulator, beside the native firmware on a
// board of its own for comparison.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "board/board.h"
#include "cpu/elf_image.h"
#include "cpu/emulator_cpu.h"
#include "devices/monitor.h"
#include "firmware.h"
#include "image_symbols.h"
#include "monitor_frames.h"

namespace chiptest {

using sim::Cycles;
constexpr Cycles kMs = sim::kCycleHz / 1000;

// An image of the target build; the test fails with the reason when it cannot be read.
inline std::optional<sim::ElfImage> loadImage(const char* path) {
    std::string error;
    std::optional<sim::ElfImage> image = sim::ElfImage::load(path, error);
    if (!image)
        ADD_FAILURE() << "cannot read the chip image " << path << ": " << error
                      << " (the host build makes it: cmake --build build/host)";
    return image;
}

// A board that runs an image under the emulator.
struct ChipBoard {
    explicit ChipBoard(const sim::ElfImage& image, sim::BoardOptions options = {}) : board(options) {
        sim::startChipImage(board, image);
        cpu = static_cast<sim::EmulatorCpu*>(&board.cpu());
    }
    template <typename T>
    T read(uint32_t address) const {
        T v{};
        EXPECT_TRUE(cpu->readMemory(address, &v, sizeof v)) << std::hex << address;
        return v;
    }
    sim::Board board;
    sim::EmulatorCpu* cpu = nullptr;
};

// Picture row 0 of a frame may be sampled one column off (the monitor locks its phase on
// the line's first port change, and the vsync handler's write of TIM1's counter lands a
// few cycles later in that line on the chip than natively). 0: the rows are equal; +1 or
// -1: equal after the shift; 2: different.
inline int rowShift(const sim::Monitor::Frame& a, const sim::Monitor::Frame& b, int y) {
    const int w = sim::Monitor::kWidth;
    auto same = [&](int shift) {
        for (int x = 1; x < w - 1; ++x)
            if (a.at(x, y) != b.at(x + shift, y) || a.bwAt(x, y) != b.bwAt(x + shift, y)) return false;
        return true;
    };
    if (same(0)) return 0;
    if (same(1)) return 1;
    if (same(-1)) return -1;
    return 2;
}

// Picture row 0 of the chip's frame equals the native one's, or is one column off, up to
// column `last` (the port values only).
inline bool rowZeroWithinAColumn(const sim::Monitor::Frame& chip, const sim::Monitor::Frame& native, int last) {
    for (int shift : {0, 1, -1}) {
        bool same = true;
        for (int x = 1; x < last && same; ++x) same = chip.at(x, 0) == native.at(x + shift, 0);
        if (same) return true;
    }
    return false;
}

// The first picture row from 1 on where two frames differ, or -1.
inline int firstDifferentRow(const sim::Monitor::Frame& a, const sim::Monitor::Frame& b, int from = 1) {
    const size_t w = sim::Monitor::kWidth;
    for (int y = from; y < sim::Monitor::kHeight; ++y) {
        const size_t o = size_t(y) * w;
        if (!std::equal(a.value.begin() + long(o), a.value.begin() + long(o + w), b.value.begin() + long(o)) ||
            !std::equal(a.bw.begin() + long(o), a.bw.begin() + long(o + w), b.bw.begin() + long(o)))
            return y;
    }
    return -1;
}

// The same picture, but for row 0 one column off.
inline ::testing::AssertionResult samePicture(const sim::Monitor::Frame& chip, const sim::Monitor::Frame& native) {
    const int row = firstDifferentRow(chip, native);
    if (row >= 0) return ::testing::AssertionFailure() << "picture row " << row << " differs";
    if (rowShift(chip, native, 0) == 2) return ::testing::AssertionFailure() << "picture row 0 differs";
    return ::testing::AssertionSuccess();
}

// The earliest pixel start of a frame, as natively or a column early where row 0 is shifted.
inline ::testing::AssertionResult sameFirstPixel(const sim::Monitor::Frame& chip, const sim::Monitor::Frame& native) {
    const Cycles got = chip.timing.firstPixel, want = native.timing.firstPixel;
    if (got == want || (got + sim::Monitor::kPixelCycles == want && rowShift(chip, native, 0) != 0))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "first pixel at " << got << " for " << want;
}

// The monitor's column x of line y shows the line's last pixel held on (the chip's blanking
// interrupt clears the port a few cycles after the native one, whose handler takes no time):
// x lies after the line's last picture column, up to the frame's latest pixel end, the native
// picture is blank there, and the chip shows the value of the column before it.
inline bool heldLastPixel(const sim::Monitor::Frame& chip, const sim::Monitor::Frame& native, int x, int y,
                          int lastColumn) {
    return x > lastColumn && x <= sim::Monitor::columnAt(chip.timing.lastPixelEnd) && native.at(x, y) == 0 &&
           chip.at(x, y) == native.at(lastColumn, y) && chip.at(x, y) == chip.at(x - 1, y);
}

// Every RAM word outside .data, .ccmram, .bss, the stack and the two SRAM sections still
// holds the power-up fill: nothing was written outside the linker's sections.
inline ::testing::AssertionResult ramOutsideSectionsUnwritten(const sim::ElfImage& image, const sim::EmulatorCpu& cpu) {
    struct Area {
        uint32_t begin, end;
    };
    const Area areas[] = {{sim::EmulatorCpu::kCcmBase, sim::EmulatorCpu::kCcmBase + sim::EmulatorCpu::kCcmSize},
                          {sim::EmulatorCpu::kSramBase, sim::EmulatorCpu::kSramBase + sim::EmulatorCpu::kSramSize}};
    std::vector<Area> used;
    for (const char* name : {".data", ".ccmram", ".bss", ".co_stack", ".sram1", ".sram2"}) {
        const sim::ElfImage::Section* s = image.section(name);
        if (!s) return ::testing::AssertionFailure() << "no section " << name;
        used.push_back({s->address, s->address + s->size});
    }
    std::sort(used.begin(), used.end(), [](const Area& a, const Area& b) { return a.begin < b.begin; });
    ::testing::AssertionResult bad = ::testing::AssertionFailure();
    bool ok = true;
    uint64_t gapBytes = 0;
    for (const Area& area : areas) {
        uint32_t from = area.begin;
        auto checkGap = [&](uint32_t to) {
            const uint32_t begin = (from + 3) & ~3u, end = to & ~3u;
            if (begin >= end) return;
            gapBytes += end - begin;
            const uint32_t written = cpu.lowestWritten(begin, end);
            if (written == end) return;
            ok = false;
            char text[96];
            std::snprintf(text, sizeof text, "RAM at 0x%08X (in 0x%08X..0x%08X) was written; ", unsigned(written),
                          unsigned(begin), unsigned(end));
            bad << text;
        };
        for (const Area& u : used) {
            if (u.end <= area.begin || u.begin >= area.end) continue;
            checkGap(u.begin);
            from = std::max(from, u.end);
        }
        checkGap(area.end);
    }
    if (gapBytes == 0) return ::testing::AssertionFailure() << "the sections fill the RAM: nothing to check";
    return ok ? ::testing::AssertionSuccess() : bad;
}

inline void savePicture(const sim::Monitor::Frame& f, const std::string& name) {
    f.writePng(std::string(DEMO_ARTIFACTS) + "/chip_" + name + ".png");
}

}  // namespace chiptest
