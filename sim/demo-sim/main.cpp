// demo-sim: runs the firmware on the board model.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/rcc.h"
#include "firmware.h"

namespace {

const char kUsage[] =
    "usage: demo-sim [--frames N | --seconds S] [--no-crystal]\n"
    "  --frames N     run N video frames of simulated time (default 60)\n"
    "  --seconds S    run S seconds of simulated time\n"
    "  --no-crystal   the 8 MHz crystal does not start\n";

[[noreturn]] void usageError(const std::string& message) {
    std::fprintf(stderr, "demo-sim: %s\n%s", message.c_str(), kUsage);
    std::exit(2);
}

bool parseNumber(const char* text, double& out) {
    char* end = nullptr;
    errno = 0;
    out = std::strtod(text, &end);
    return errno == 0 && end != text && *end == '\0' && out >= 0 && out < 1e7;
}

}  // namespace

int main(int argc, char** argv) {
    sim::BoardOptions options;
    sim::Cycles duration = 60 * sim::kFrameCycles;
    bool durationGiven = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&]() -> const char* {
            if (i + 1 >= argc) usageError(arg + " needs a value");
            return argv[++i];
        };
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (arg == "--frames" || arg == "--seconds") {
            if (durationGiven) usageError("give --frames or --seconds once");
            double v;
            const char* text = value();
            if (!parseNumber(text, v)) usageError("bad number for " + arg + ": '" + text + "'");
            if (arg == "--frames") {
                if (v != double(uint64_t(v))) usageError("--frames takes a whole number");
                duration = sim::Cycles(v) * sim::kFrameCycles;
            } else {
                duration = sim::Cycles(v * double(sim::kCycleHz));
            }
            durationGiven = true;
        } else if (arg == "--no-crystal") {
            options.crystal = false;
        } else {
            usageError("unknown argument '" + arg + "'");
        }
    }

    sim::Board board(options);
    sim::startFirmwareFromReset(board);
    board.runFor(duration);

    std::printf("demo-sim: ran %.3f s of simulated time; system clock %.0f MHz\n",
                double(board.now()) / double(sim::kCycleHz), board.rcc().sysclkHz() / 1e6);
    std::printf("demo-sim: the frame loop is not built yet: no picture or sound to show\n");
    return 0;
}
