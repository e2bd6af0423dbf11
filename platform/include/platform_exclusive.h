// Exclusive load and store of a byte (LDREXB/STREXB). A store succeeds (returns 0) only if
// nothing broke the exclusive access since the matching load; on the Cortex-M4 every
// exception entry and return does, so a load-modify-store loop is indivisible with respect
// to interrupt handlers.
#pragma once
#include <stdint.h>

#if defined(PLATFORM_TARGET)

static inline uint8_t __LDREXB(volatile uint8_t* address) {
    uint32_t value;
    __asm volatile("ldrexb %0, %1" : "=r"(value) : "Q"(*address) : "memory");
    return (uint8_t)value;
}

static inline uint32_t __STREXB(uint8_t value, volatile uint8_t* address) {
    uint32_t failed;
    __asm volatile("strexb %0, %2, %1" : "=&r"(failed), "=Q"(*address) : "r"((uint32_t)value) : "memory");
    return failed;
}

#else  // host build

// The board model serves interrupts only at register accesses and idle hints, never
// between two plain memory accesses of the firmware, so the pair is indivisible as it is.
static inline uint8_t __LDREXB(volatile uint8_t* address) { return *address; }
static inline uint32_t __STREXB(uint8_t value, volatile uint8_t* address) {
    *address = value;
    return 0;
}

#endif
