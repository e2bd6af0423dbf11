// video_bench: host time for simulated seconds of the show's video mode on the board
// model (pixel transfers, the three video interrupts and the monitor's pictures).
// usage: video_bench [SECONDS] [--main-loop]   (default 5 s)
//   --main-loop  the firmware waits for the vertical blank in its own thread and flips the
//                buffers, as the frame loop does, instead of the board running alone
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

int main(int argc, char** argv) {
    double seconds = 5.0;
    bool mainLoop = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--main-loop") == 0)
            mainLoop = true;
        else
            seconds = std::atof(argv[i]);
    }
    if (!(seconds > 0 && seconds < 1000)) {
        std::fprintf(stderr, "usage: video_bench [SECONDS] [--main-loop]\n");
        return 2;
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
