// PS/2 receiver: frames from the keyboard's clock (PA2, external interrupt line 2 on the
// rising edge) and data (PA1) lines, and the 64-byte FIFO of received bytes.
#pragma once
#include <stdint.h>

#define KEYBOARD_FIFO_SIZE 64u

// Receiver state.
extern uint8_t keyboardPos;       // next bit of the frame, 0 (start) to 10 (stop)
extern uint8_t keyboardData[64];  // data bits 0 to 7, one per entry
extern uint8_t keyboardScanned;   // the byte being assembled; 0 between frames

// FIFO: written by the interrupt, read by keyboardFifoGet. The queued bytes are the
// KEYBOARD_FIFO_SIZE - keyboardFifoBufferSpace slots from keyboardFifoBufferRead on.
extern volatile uint8_t keyboardFifoBuffer[KEYBOARD_FIFO_SIZE];
extern volatile uint8_t keyboardFifoBufferWrite;
extern volatile uint8_t keyboardFifoBufferRead;
extern volatile uint8_t keyboardFifoBufferSpace;

// Sets up the pins and the interrupt and clears the receiver; the FIFO keeps its contents.
void keyboardInit(void);
// The oldest queued byte, or 0 when the FIFO is empty.
uint8_t keyboardFifoGet(void);

#ifdef __cplusplus
extern "C" {
#endif
// Interrupt of the PS/2 clock line: takes in one bit of the frame.
void EXTI2_IRQHandler(void);
#ifdef __cplusplus
}
#endif
