// On the host the board model's runner does what the reset sequence does after the memory
// set-up; the section bounds the reset code names exist only to link.
#if !defined(PLATFORM_TARGET)
#include <stdint.h>

extern "C" {
uint32_t _sidata, _sdata, _edata, _sbss, _ebss;
}
#endif
