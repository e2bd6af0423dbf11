// demo-sim's command line: every option read and checked before anything is written.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "board/board.h"
#include "cpu/elf_image.h"
#include "devices/ps2_keyboard.h"
#include "firmware.h"

namespace demosim {

using sim::Cycles;

// The show ends 8313 frames after the first frame interrupt, which comes within the first
// frame after start-up; by default a run covers that and about a second more.
constexpr uint64_t kShowFrames = 8313;
constexpr Cycles kDefaultDuration = (kShowFrames + 1) * sim::kFrameCycles + sim::kCycleHz;
// Time between two key actions (press or release) of the typist.
constexpr Cycles kKeyActionCycles = sim::kCycleHz / 50;
// Bounces a press may have.
constexpr int kMaxBounces = 1000;

struct Typing {
    std::string time;  // as given
    Cycles at;
    std::vector<sim::Ps2KeyAction> actions;
};

struct Press {
    std::string time;
    Cycles at;
    int bounces;
    Cycles release() const;
};

struct Still {
    std::string time;
    Cycles at;
    std::string path;
};

struct Options {
    sim::BoardOptions board;
    Cycles duration = kDefaultDuration;
    std::string wavPath, videoPath, pngDir;
    uint64_t pngStride = 1;
    bool timing = false;
    std::vector<Typing> typings;  // in time order
    std::vector<Press> presses;   // in time order
    std::vector<Still> stills;
    std::string elfPath;  // empty: the firmware built into the runner
    std::optional<sim::ElfImage> image;
};

// Reads the command line and the chip image. --help prints the usage and exits with 0; a
// bad argument or one that cannot be carried out (a time past the end, overlapping presses
// or typings, a file or folder that cannot be written, an output that names the image or
// another output, a bad image) ends with a message and exit code 2. Creates nothing.
Options parseArguments(int argc, char** argv);

[[noreturn]] void usageError(const std::string& message);

}  // namespace demosim
