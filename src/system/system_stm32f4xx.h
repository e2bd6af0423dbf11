// Clock set-up, run once by the reset sequence.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

void SystemInit(void);

#ifdef __cplusplus
}
#endif
