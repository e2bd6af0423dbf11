// demo-sim: runs the firmware on the board model.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/rcc.h"
#include "devices/speaker.h"
// Keyboard input
#include "devices/german_layout.h"
#include "devices/ps2_keyboard.h"
#include "firmware.h"
// --- video output ---
#include "devices/monitor.h"
#include "video_capture.h"
// --- end video output ---

namespace {

const char kUsage[] =
    "usage: demo-sim [--frames N | --seconds S] [--no-crystal] [--png DIR [--png-stride N]]\n"
    "                [--timing] [--wav FILE] [--no-codec] [--codec-bad-register REG]\n"
    "                [--keys TIME:TEXT]...\n"
    "  --frames N        run N video frames of simulated time (default 60)\n"
    "  --seconds S       run S seconds of simulated time\n"
    "  --no-crystal      the 8 MHz crystal does not start\n"
    "  --png DIR         write the monitor's pictures to DIR/frame_NNNNNN.png\n"
    "  --png-stride N    with --png: every N-th frame only (default 1)\n"
    "  --timing          print the video timing the monitor measured\n"
    "  --wav FILE        write the sound sent to the codec as a 16-bit stereo WAV file\n"
    "  --no-codec        no codec answers on the control bus\n"
    "  --codec-bad-register REG\n"
    "                    codec register REG (0x00 to 0x34) reads back wrong\n"
    "  --keys TIME:TEXT  type TEXT (UTF-8, German layout) on the PS/2 keyboard from TIME\n"
    "                    seconds of simulated time on; may be given more than once\n";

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

// --- Keyboard input: --keys TIME:TEXT
// Time between two key actions (press or release) of the typist.
constexpr sim::Cycles kKeyActionCycles = sim::kCycleHz / 50;

struct Typing {
    std::string time;
    double seconds;
    std::vector<sim::Ps2KeyAction> actions;
};

Typing parseKeys(const std::string& value) {
    size_t colon = value.find(':');
    if (colon == std::string::npos) usageError("--keys takes TIME:TEXT, not '" + value + "'");
    Typing typing;
    typing.time = value.substr(0, colon);
    if (!parseNumber(typing.time.c_str(), typing.seconds))
        usageError("bad time for --keys: '" + typing.time + "'");
    std::string error;
    if (!sim::germanLayoutType(value.substr(colon + 1), typing.actions, error))
        usageError("--keys: " + error);
    return typing;
}
// --- end keyboard input

}  // namespace

int main(int argc, char** argv) {
    sim::BoardOptions options;
    sim::Cycles duration = 60 * sim::kFrameCycles;
    bool durationGiven = false;
    std::string wavPath;
    std::vector<Typing> typings;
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
        } else if (arg == "--wav") {
            wavPath = value();
            if (wavPath.empty()) usageError("--wav needs a file name");
        } else if (arg == "--no-codec") {
            options.codecPresent = false;
        } else if (arg == "--codec-bad-register") {
            const char* text = value();
            char* end = nullptr;
            errno = 0;
            long reg = std::strtol(text, &end, 0);
            if (errno != 0 || end == text || *end != '\0' || reg < 0 || reg > 0x34)
                usageError(std::string("bad register for --codec-bad-register: '") + text + "' (0x00 to 0x34)");
            options.codecBadRegister = int(reg);
        } else if (arg == "--keys") {  // keyboard input
            typings.push_back(parseKeys(value()));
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

    if (!wavPath.empty()) {
        // Refuse a file that cannot be written now, not after the run.
        std::FILE* f = std::fopen(wavPath.c_str(), "wb");
        if (!f) usageError("cannot write '" + wavPath + "': " + std::strerror(errno));
        std::fclose(f);
    }
    // --- Keyboard input: each typing starts within the run, after the one before has ended.
    std::stable_sort(typings.begin(), typings.end(),
                     [](const Typing& a, const Typing& b) { return a.seconds < b.seconds; });
    for (size_t i = 0; i < typings.size(); ++i) {
        const Typing& t = typings[i];
        if (sim::Cycles(t.seconds * double(sim::kCycleHz)) >= duration)
            usageError("--keys at " + t.time + " s starts after the end of the run");
        if (i > 0) {
            const Typing& before = typings[i - 1];
            double end = before.seconds + double(before.actions.size() * kKeyActionCycles) / double(sim::kCycleHz);
            if (t.seconds < end)
                usageError("--keys at " + t.time + " s starts while the typing from " + before.time +
                           " s is still going on");
        }
    }
    // --- end keyboard input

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
    // --- Keyboard input
    for (const Typing& t : typings)
        board.ps2Keyboard().schedule(sim::Cycles(t.seconds * double(sim::kCycleHz)), t.actions, kKeyActionCycles);
    // --- end keyboard input
    // --- video output ---
    std::unique_ptr<sim::FrameRecorder> recorder;
    if (!pngDir.empty()) recorder = std::make_unique<sim::FrameRecorder>(board, pngDir, pngStride);
    // --- end video output ---
    sim::startFirmwareFromReset(board);
    board.runFor(duration);

    if (!wavPath.empty()) {
        const sim::Speaker& speaker = board.speaker();
        if (!speaker.writeWav(wavPath)) {
            std::fprintf(stderr, "demo-sim: cannot write '%s': %s\n", wavPath.c_str(), std::strerror(errno));
            return 1;
        }
        std::printf("demo-sim: wrote %zu frames of sound to %s\n", speaker.frames().size(), wavPath.c_str());
    }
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
