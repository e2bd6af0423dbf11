// Core exception handlers (device interrupt handlers live with their modules).
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif
void NMI_Handler(void);
void HardFault_Handler(void);
void MemManage_Handler(void);
void BusFault_Handler(void);
void UsageFault_Handler(void);
void SVC_Handler(void);
void DebugMon_Handler(void);
void PendSV_Handler(void);
void prvGetRegistersFromStack(uint32_t* pulFaultStackAddress) __attribute__((used));
#ifdef __cplusplus
}
#endif
