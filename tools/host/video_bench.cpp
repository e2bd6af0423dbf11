// video_bench: host time for simulated seconds of the show's video mode on the board
// model (pixel transfers, the three video interrupts and the monitor's pictures).
// usage: video_bench [SECONDS] [--main-loop]   (default 5 s)
//   --main-loop  the firmware waits for the vertical blank in its own thread and flips the
//                buffers, as the frame loop does, instead of the board running alone
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/board.h"
#include "devices/monitor.h"
#include "firmware.h"
#include "platform_reg.h"
#include "system/system_stm32f4xx.h"
#include "video/video.h"

namespace {

int usage(const char* message, const char* arg) {
    std::fprintf(stderr, "video_bench: %s '%s'\nusage: video_bench [SECONDS] [--main-loop]   (SECONDS above 0, below 1000)\n",
                 message, arg);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = 5.0;
    bool mainLoop = false, secondsGiven = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--main-loop") == 0) {
            mainLoop = true;
        } else if (argv[i][0] == '-' && !(argv[i][1] >= '0' && argv[i][1] <= '9')) {
            return usage("unknown option", argv[i]);
        } else {
            char* end = nullptr;
            errno = 0;
            seconds = std::strtod(argv[i], &end);
            if (secondsGiven) return usage("more than one number of seconds:", argv[i]);
            if (errno != 0 || end == argv[i] || *end != '\0' || !(seconds > 0 && seconds < 1000))
                return usage("bad number of seconds", argv[i]);
            secondsGiven = true;
        }
    }
    sim::Board board;
    sim::connectFirmware(board);
    SystemInit();
    uint64_t frames = 0;
    board.monitor().onFrame([&](const sim::Monitor::Frame&) { ++frames; });
    videoInit();
    videoMode(V280x200x8VD);
    for (int i = 0; i < 2 * 56000; ++i) vram[i] = uint8_t(i * 7 + i / 280);
    if (mainLoop)
        board.startFirmware([] {
            for (;;) {
                while (!videoInstance.vblank_flag) PLATFORM_IDLE();
                videoFlip();
                videoInstance.vblank_flag = 0;
            }
        });
    auto start = std::chrono::steady_clock::now();
    board.runFor(sim::Cycles(seconds * double(sim::kCycleHz)));
    double host = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("video_bench: %.2f s simulated, %llu frames on the monitor, %.2f s on the host (%.2f host s per "
                "simulated s)\n",
                seconds, static_cast<unsigned long long>(frames), host, host / seconds);
    return 0;
}
