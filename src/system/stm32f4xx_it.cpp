// Core exception handlers. Faults end in endless loops; the hard fault first copies the
// stacked registers into locals a debugger can read.
#include "system/stm32f4xx_it.h"

#include "platform_reg.h"

extern "C" void NMI_Handler(void) {}

#if defined(PLATFORM_TARGET)
// Nothing may be pushed before the stack pointer is read: bit 2 of EXC_RETURN picks the
// stack the exception frame was pushed to.
extern "C" __attribute__((naked)) void HardFault_Handler(void) {
    __asm volatile(
        " tst lr, #4                      \n"
        " ite eq                          \n"
        " mrseq r0, msp                   \n"
        " mrsne r0, psp                   \n"
        " b prvGetRegistersFromStack      \n");
}
#else
extern "C" void HardFault_Handler(void) { prvGetRegistersFromStack(platformFaultFrame()); }
#endif

extern "C" void prvGetRegistersFromStack(uint32_t* pulFaultStackAddress) {
    volatile uint32_t r0;
    volatile uint32_t r1;
    volatile uint32_t r2;
    volatile uint32_t r3;
    volatile uint32_t r12;
    volatile uint32_t lr;
    volatile uint32_t pc;
    volatile uint32_t psr;

    r0 = pulFaultStackAddress[0];
    r1 = pulFaultStackAddress[1];
    r2 = pulFaultStackAddress[2];
    r3 = pulFaultStackAddress[3];
    r12 = pulFaultStackAddress[4];
    lr = pulFaultStackAddress[5];
    pc = pulFaultStackAddress[6];
    psr = pulFaultStackAddress[7];

    (void)r0;
    (void)r1;
    (void)r2;
    (void)r3;
    (void)r12;
    (void)lr;
    (void)pc;
    (void)psr;
    for (;;) PLATFORM_IDLE();
}

extern "C" void MemManage_Handler(void) {
    for (;;) PLATFORM_IDLE();
}

extern "C" void BusFault_Handler(void) {
    for (;;) PLATFORM_IDLE();
}

extern "C" void UsageFault_Handler(void) {
    for (;;) PLATFORM_IDLE();
}

extern "C" void SVC_Handler(void) {}

extern "C" void DebugMon_Handler(void) {}

extern "C" void PendSV_Handler(void) {}
