// PLACEHOLDER main, until the frame loop exists: sets nothing up and waits.
#include "platform_reg.h"

int main(void) {
    for (;;) PLATFORM_IDLE();
}
