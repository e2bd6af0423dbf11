#include "firmware.h"

#include "platform_reg.h"
#include "system/system_stm32f4xx.h"

extern "C" void (*const g_pfnVectors[98])(void);
extern "C" int firmware_main(void);

namespace sim {

void connectFirmware(Board& board) { board.setVectorTable(g_pfnVectors, 98); }

void startFirmwareFromReset(Board& board) {
    connectFirmware(board);
    board.startFirmware([] {
        SystemInit();
        PLATFORM_ENABLE_FPU();
        firmware_main();
    });
}

}  // namespace sim
