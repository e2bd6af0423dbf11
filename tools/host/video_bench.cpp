// video_bench: host time for simulated seconds of video on the board model (pixel
// transfers, the video interrupts and the monitor's pictures), or of the whole show.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "board/board.h"
#include "devices/monitor.h"
#include "devices/speaker.h"
#include "firmware.h"
#include "platform_reg.h"
#include "soundengine/audio_worker.h"
#include "synths/modplayer/modplayer.h"
#include "system/system_stm32f4xx.h"
#include "video/video.h"

namespace {

const char kUsage[] =
    "usage: video_bench [SECONDS] [--main-loop] [--audio] [--text] [--show] [--step S]\n"
    "  SECONDS (above 0, below 1000; default 5) of simulated time of the show's video mode\n"
    "  with a fixed picture, the board running alone, unless:\n"
    "  --main-loop  the firmware waits for the vertical blank in its own thread and flips the\n"
    "               buffers, as the frame loop does\n"
    "  --audio      the sound runs too: the module player's ring is sent to the codec, and\n"
    "               with --main-loop the wait loop calls the audio worker as the show does\n"
    "  --text       the 40x30 text mode (a text line rendered in every line interrupt)\n"
    "  --show       the whole firmware from reset instead: the show as demo-sim runs it\n"
    "  --step S     also prints the ratio for every S simulated seconds\n"
    "It prints the simulated seconds per host second and a checksum of the monitor's frames\n"
    "with their timing and of the sound sent to the codec, which a faster board model must\n"
    "leave as it is.\n";

// FNV-1a over 64-bit words (the last one padded with zeros).
struct Checksum {
    // Starting value of the hash; each add folds into h in call order, so the same bytes added in
    // a different order give a different checksum.
    uint64_t h = 0xcbf29ce484222325ull;
    void add(const void* data, size_t n) {
        const uint8_t* p = static_cast<const uint8_t*>(data);
        size_t i = 0;
        // Whole 8-byte words are copied with memcpy to avoid unaligned loads and are mixed one
        // word per step, in host byte order.
        for (uint64_t w; i + 8 <= n; i += 8) {
            std::memcpy(&w, p + i, 8);
            h = (h ^ w) * 0x100000001b3ull;
        }
        // The tail is zero-padded, so adding bytes {1,2,3} gives the same result as adding
        // {1,2,3,0,0,0,0,0}.
        if (i < n) {
            uint64_t w = 0;
            std::memcpy(&w, p + i, n - i);
            h = (h ^ w) * 0x100000001b3ull;
        }
    }
    // Hashes the sizeof v bytes of v's object representation; used for scalar timing fields and
    // for whole speaker frames.
    template <class T>
    void add(const T& v) {
        add(&v, sizeof v);
    }
};

// Folds in the pixel values, the bw data, the start time and each timing field separately, so a
// change in any one of them changes the checksum.
void addFrame(Checksum& c, const sim::Monitor::Frame& f) {
    c.add(f.value.data(), f.value.size());
    c.add(f.bw.data(), f.bw.size());
    const sim::Monitor::Timing& t = f.timing;
    c.add(f.start);
    c.add(t.linePeriodMin), c.add(t.linePeriodMax), c.add(t.hsyncWidth), c.add(t.hsyncNegative);
    c.add(t.framePeriod), c.add(t.lines), c.add(t.vsyncWidth), c.add(t.vsyncNegative);
    c.add(t.activeLines), c.add(t.firstActiveLine), c.add(t.firstPixel), c.add(t.lastPixelEnd);
    c.add(t.portZeroAtLineStarts);
}


// Host wall time since the given point, measured on the steady clock so clock adjustments do not
// distort it.
double seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Prints the message, then the offending argument in quotes, then the usage text, and returns exit
// status 2.
int usage(const char* message, const char* arg) {
    std::fprintf(stderr, "video_bench: %s '%s'\n%s", message, arg, kUsage);
    return 2;
}

// A number of seconds, above 0 and below 1000.
bool parseSeconds(const char* text, double& out) {
    char* end = nullptr;
    errno = 0;
    out = std::strtod(text, &end);
    // Also rejects trailing text, range errors and NaN, since every comparison with NaN is false;
    // out is written even when the text is rejected.
    return errno == 0 && end != text && *end == '\0' && out > 0 && out < 1000;
}

}  // namespace

int main(int argc, char** argv) {
    double simSeconds = 5.0, step = 0;
    bool mainLoop = false, audio = false, text = false, show = false, secondsGiven = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--main-loop") == 0) {
            mainLoop = true;
        } else if (std::strcmp(argv[i], "--audio") == 0) {
            audio = true;
        } else if (std::strcmp(argv[i], "--text") == 0) {
            text = true;
        } else if (std::strcmp(argv[i], "--show") == 0) {
            show = true;
        } else if (std::strcmp(argv[i], "--step") == 0) {
            if (i + 1 >= argc) return usage("a number of seconds must follow", argv[i]);
            if (!parseSeconds(argv[++i], step)) return usage("bad number of seconds for --step", argv[i]);
        } else if (argv[i][0] == '-' && !(argv[i][1] >= '0' && argv[i][1] <= '9')) {
            return usage("unknown option", argv[i]);
        } else {
            if (secondsGiven) return usage("more than one number of seconds:", argv[i]);
            if (!parseSeconds(argv[i], simSeconds)) return usage("bad number of seconds", argv[i]);
            secondsGiven = true;
        }
    }
    sim::Board board;
    // The speaker keeps its frames so that they can be added to the checksum after the run.
    board.speaker().keepFrames();
    uint64_t frames = 0;
    Checksum checksum;
    // Each monitor frame is counted and hashed as soon as it is produced, so monitor frames are
    // hashed in the order they appear.
    board.monitor().onFrame([&](const sim::Monitor::Frame& f) {
        ++frames;
        addFrame(checksum, f);
    });
    if (show) {
        // With --show the firmware runs from reset, and --main-loop, --audio and --text have no
        // effect.
        sim::startFirmwareFromReset(board);
    } else {
        // Otherwise the host calls the firmware's setup functions directly on the board model.
        sim::connectFirmware(board);
        SystemInit();
        videoInit();
        videoMode(text ? VT40x30 : V280x200x8VD);
        // Fills 2 × 56000 bytes (twice 280 × 200) of vram with a fixed pattern, so the frames, and
        // with them the checksum, are the same on every run.
        for (int i = 0; i < 2 * 56000; ++i) vram[i] = uint8_t(i * 7 + i / 280);
        if (audio) {
            musicInit();
            audioInit();
        }
        // Without --main-loop no firmware thread runs, so only the interrupts drive the video.
        if (mainLoop)
            board.startFirmware([audio] {
                for (;;) {
                    // The flag is cleared after each flip, so every pass waits for the next
                    // vertical blank; the audio worker runs while the loop waits.
                    while (!videoInstance.vblank_flag) {
                        if (audio) audioWorker();
                        PLATFORM_IDLE();
                    }
                    videoFlip();
                    videoInstance.vblank_flag = 0;
                }
            });
    }
    const auto start = std::chrono::steady_clock::now();
    const std::clock_t cpuStart = std::clock();
    // The end is taken relative to the board's current cycle count; 5 s becomes 5 × kCycleHz
    // cycles.
    const sim::Cycles end = board.now() + sim::Cycles(simSeconds * double(sim::kCycleHz));
    // With no --step the step equals end, which is never less than the span left to run, so a
    // single runUntil, capped by std::min, covers the whole run.
    const sim::Cycles stepCycles = step > 0 ? sim::Cycles(step * double(sim::kCycleHz)) : end;
    while (board.now() < end) {
        const auto stepStart = std::chrono::steady_clock::now();
        const double from = double(board.now()) / double(sim::kCycleHz);
        board.runUntil(std::min(end, board.now() + stepCycles));
        const double to = double(board.now()) / double(sim::kCycleHz);
        if (step > 0)
            std::printf("video_bench: %7.2f to %7.2f s: %.1f simulated s per host s\n", from, to,
                        (to - from) / seconds(stepStart));
    }
    const double host = seconds(start);
    const double cpu = double(std::clock() - cpuStart) / CLOCKS_PER_SEC;
    // Sound frames are hashed after all monitor frames, so the checksum covers the pictures first
    // and then the sound.
    for (const sim::Speaker::Frame& f : board.speaker().frames()) checksum.add(f);
    std::printf("video_bench: %.2f s simulated, %llu frames on the monitor, %llu sound frames, %.3f s on the host "
                "(%.3f s of processor time)\n",
                simSeconds, static_cast<unsigned long long>(frames),
                static_cast<unsigned long long>(board.speaker().frameCount()), host, cpu);
    std::printf("video_bench: %.1f simulated s per host s (%.1f per processor s), %.0f host us per frame, "
                "checksum %016llx\n",
                simSeconds / host, simSeconds / cpu, frames ? host * 1e6 / double(frames) : 0.0,
                static_cast<unsigned long long>(checksum.h));
    return 0;
}
