// A debugger halted in the hard-fault loop reads the stacked registers from the locals of
// prvGetRegistersFromStack.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "board/board.h"
#include "firmware.h"

namespace {
uint32_t g_frame[8] = {0xA0A0A0A0, 0xA1A1A1A1, 0xA2A2A2A2, 0xA3A3A3A3,
                       0xACACACAC, 0x08000321, 0x08001234, 0x21000000};
}

// Run only under the debugger by the test below: takes a hard fault and spins in its loop.
TEST(HardFaultProbe, DISABLED_SpinInTheFaultLoop) {
    sim::Board board;
    sim::connectFirmware(board);
    board.native().takeHardFault(g_frame);
    FAIL() << "the hard-fault handler returned";
}

TEST(HardFault, DebuggerReadsTheStackedRegistersInFrameOrder) {
    std::string cmd =
        "timeout 120 gdb -nx -batch -ex 'set pagination off' -ex 'break platformIdle' -ex run -ex up "
        "-ex 'info locals' --args /proc/" +
        std::to_string(getpid()) +
        "/exe --gtest_also_run_disabled_tests --gtest_filter=HardFaultProbe.DISABLED_SpinInTheFaultLoop 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buf[4096];
    while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    pclose(p);

    const char* names[8] = {"r0", "r1", "r2", "r3", "r12", "lr", "pc", "psr"};
    for (int i = 0; i < 8; ++i) {
        std::string line = std::string(names[i]) + " = " + std::to_string(g_frame[i]);
        EXPECT_NE(out.find("\n" + line + "\n"), std::string::npos) << line << "\n--- gdb said:\n" << out;
    }
}
