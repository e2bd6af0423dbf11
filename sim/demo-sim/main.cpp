// demo-sim: runs the firmware on the board model.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "core/rcc.h"
#include "firmware.h"
// --- video output ---
#include "devices/monitor.h"
#include "video_capture.h"
// --- end video output ---

namespace {

const char kUsage[] =
    "usage: demo-sim [--frames N | --seconds S] [--no-crystal]\n"
    "  --frames N     run N video frames of simulated time (default 60)\n"
    "  --seconds S    run S seconds of simulated time\n"
    "  --no-crystal   the 8 MHz crystal does not start\n"
    // --- video output ---
    "  --png DIR      write the monitor's pictures to DIR/frame_NNNNNN.png\n"
    "  --png-stride N with --png: every N-th frame only (default 1)\n"
    "  --timing       print the video timing the monitor measured\n";
    // --- end video output ---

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
    // --- video output ---
    std::string pngDir;
    uint64_t pngStride = 1;
    bool strideGiven = false, timing = false;
    // --- end video output ---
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
        // --- video output ---
        } else if (arg == "--png") {
            pngDir = value();
            if (pngDir.empty()) usageError("--png needs a directory");
        } else if (arg == "--png-stride") {
            double v;
            const char* text = value();
            if (!parseNumber(text, v) || v < 1 || v != double(uint64_t(v)))
                usageError(std::string("--png-stride takes a whole number of frames from 1: '") + text + "'");
            pngStride = uint64_t(v);
            strideGiven = true;
        } else if (arg == "--timing") {
            timing = true;
        // --- end video output ---
        } else {
            usageError("unknown argument '" + arg + "'");
        }
    }

    // --- video output ---
    if (strideGiven && pngDir.empty()) usageError("--png-stride needs --png");
    if (!pngDir.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(pngDir, ec);
        if (!std::filesystem::is_directory(pngDir))
            usageError("cannot make the directory '" + pngDir + "'" + (ec ? ": " + ec.message() : ""));
    }
    options.interruptLatency = 12;  // the processor's interrupt entry
    // --- end video output ---

    sim::Board board(options);
    // --- video output ---
    std::unique_ptr<sim::FrameRecorder> recorder;
    if (!pngDir.empty()) recorder = std::make_unique<sim::FrameRecorder>(board, pngDir, pngStride);
    // --- end video output ---
    sim::startFirmwareFromReset(board);
    board.runFor(duration);

    std::printf("demo-sim: ran %.3f s of simulated time; system clock %.0f MHz\n",
                double(board.now()) / double(sim::kCycleHz), board.rcc().sysclkHz() / 1e6);
    std::printf("demo-sim: the frame loop is not built yet: no picture or sound to show\n");
    // --- video output ---
    int status = 0;
    if (timing) {
        if (board.monitor().hasFrame())
            std::printf("demo-sim: timing: %s\n", sim::describeTiming(board.monitor().lastFrame().timing).c_str());
        else
            std::printf("demo-sim: timing: the monitor saw no complete frame\n");
    }
    if (recorder) {
        std::printf("demo-sim: %llu pictures written to %s\n", static_cast<unsigned long long>(recorder->written()),
                    pngDir.c_str());
        if (recorder->failed()) {
            std::fprintf(stderr, "demo-sim: %llu pictures could not be written, the first %s\n",
                         static_cast<unsigned long long>(recorder->failed()), recorder->firstFailure().c_str());
            status = 1;
        }
    }
    return status;
    // --- end video output ---
}
