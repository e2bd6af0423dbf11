// Register access type and the few things that differ between the chip and the board model.
#pragma once
#include <stdint.h>

// Address of the coprocessor access control register (FPU access).
#define PLATFORM_CPACR_ADDRESS 0xE000ED88u

#if defined(PLATFORM_TARGET)

#define PLATFORM_OR32(address, bits) (*(volatile uint32_t*)(address) |= (bits))

typedef volatile uint32_t reg32;
typedef volatile uint16_t reg16;
typedef volatile uint8_t reg8;

// Hint for wait loops: nothing on the chip.
#define PLATFORM_IDLE() ((void)0)
// Hint that the code just did about `cycles` of work: nothing on the chip.
#define PLATFORM_BUSY(cycles) ((void)(cycles))

#define PLATFORM_SECTION(chip_name, host_name) __attribute__((section(chip_name)))

#else  // host build: every register access goes to the board model

#ifdef __cplusplus
extern "C" {
#endif
uint32_t platformRegRead(uint32_t address, uint32_t size);
void platformRegWrite(uint32_t address, uint32_t value, uint32_t size);
void platformIdle(void);
// The board model's clock moves on by the cycles the chip needs for work the host does in
// no time (and the interrupts due meanwhile are served); nothing without a running board.
void platformBusy(uint32_t cycles);
// The eight-word exception frame of the hard fault being taken (made by the board model).
uint32_t* platformFaultFrame(void);
#ifdef __cplusplus
}
#endif

#if defined(__cplusplus) && defined(main)
// The firmware's main, renamed for the host build, keeps the C linkage the reset code calls.
extern "C" int main(void);
#endif

#define PLATFORM_OR32(address, bits) \
    platformRegWrite((address), platformRegRead((address), 4u) | (bits), 4u)

#ifdef __cplusplus

// A register as seen from the firmware. Its storage is never touched: the object's own
// address is the chip address (peripheral pointers are the real base addresses), and the
// board model answers each read and write.
template <typename T>
class platformRegister {
public:
    platformRegister() = delete;
    platformRegister(const platformRegister&) = delete;

    uint32_t address() const { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(this)); }
    operator T() const { return static_cast<T>(platformRegRead(address(), sizeof(T))); }
    platformRegister& operator=(uint32_t v) {
        platformRegWrite(address(), static_cast<T>(v), sizeof(T));
        return *this;
    }
    platformRegister& operator=(const platformRegister& other) { return *this = static_cast<T>(other); }
    platformRegister& operator|=(uint32_t v) { return *this = static_cast<T>(*this) | v; }
    platformRegister& operator&=(uint32_t v) { return *this = static_cast<T>(*this) & v; }
    platformRegister& operator^=(uint32_t v) { return *this = static_cast<T>(*this) ^ v; }
    platformRegister& operator+=(uint32_t v) { return *this = static_cast<T>(*this) + v; }
    platformRegister& operator-=(uint32_t v) { return *this = static_cast<T>(*this) - v; }

private:
    T storage_;
};
typedef platformRegister<uint32_t> reg32;
typedef platformRegister<uint16_t> reg16;
typedef platformRegister<uint8_t> reg8;
static_assert(sizeof(reg32) == 4 && sizeof(reg16) == 2 && sizeof(reg8) == 1, "registers keep the chip's widths");
#endif  // __cplusplus

#define PLATFORM_IDLE() platformIdle()
#define PLATFORM_BUSY(cycles) platformBusy(cycles)

// Host sections get C-identifier names so the board model can find their bounds.
#define PLATFORM_SECTION(chip_name, host_name) __attribute__((section(host_name)))

#endif

// Grants full access to the FPU (coprocessors CP10 and CP11).
#define PLATFORM_ENABLE_FPU() PLATFORM_OR32(PLATFORM_CPACR_ADDRESS, 0x00F00000u)

// Memory placement of the DMA-visible buffers and the text planes.
#define PLATFORM_SRAM1 PLATFORM_SECTION(".sram1", "sram1")
#define PLATFORM_SRAM2 PLATFORM_SECTION(".sram2", "sram2")
#define PLATFORM_CCMRAM PLATFORM_SECTION(".ccmram", "ccmram")
