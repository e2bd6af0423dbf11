@ Small images for the emulator's tests of faults at reset and exception entry, one per
@ value of KIND (given with --defsym):
@   1 a fault in the hard-fault handler (a read of 0x30000000): a lockup
@   2 the initial stack pointer outside RAM: the first push faults, and the hard fault's
@     frame cannot be stacked: a lockup
@   3 an interrupt handler returns through a frame outside RAM: a lockup
@   4 the reset vector's bit 0 clear and the initial stack pointer's bits 1:0 set: the
@     first instruction takes the hard fault (no Thumb state)
@   5 an interrupt vector's bit 0 clear: the handler's first instruction takes the hard fault
@   6 the hard-fault vector's bit 0 clear, and a fault: a lockup
@   7 the initial stack pointer in flash: as 2 (a store to flash faults)
@ The hard-fault handler records its frame in `results` and stays in its loop. The labels
@ are plain ones, not Thumb functions, so a vector's bit 0 is as written.
    .syntax unified
    .cpu cortex-m4
    .thumb

    .equ results, 0x20000000
    .equ r_fault_sp, 0x00         @ SP in the hard-fault handler (the frame)
    .equ r_fault_lr, 0x04         @ LR there (EXC_RETURN)

    .equ NVIC_ISER0, 0xE000E100
    .equ NVIC_ISPR0, 0xE000E200

    .section .text
vectors:
.if KIND == 2
    .word 0x30000000
.elseif KIND == 7
    .word 0x08001000
.elseif KIND == 4
    .word 0x20001003
.else
    .word 0x20001000
.endif
.if KIND == 4
    .word reset
.else
    .word reset + 1
.endif
    .word 0
.if KIND == 6
    .word hardfault
.else
    .word hardfault + 1
.endif
    .rept 12
    .word 0
    .endr
.if KIND == 5
    .word irq0
.else
    .word irq0 + 1
.endif

    .global reset
reset:
first_push:
    push {r4, lr}
.if KIND == 1 || KIND == 6
    @ An undefined instruction: the hard fault.
    udf #0
.endif
.if KIND == 3 || KIND == 5
    ldr r0, =NVIC_ISER0
    movs r1, #1
    str r1, [r0]
    ldr r0, =NVIC_ISPR0
    str r1, [r0]
    b 1f
1:
.endif
done:
    b done

irq0:
.if KIND == 3
    ldr r0, =0x30000000
    msr msp, r0
bad_return:
.endif
    bx lr

hardfault:
    ldr r3, =results
    mov r1, sp
    str r1, [r3, #r_fault_sp]
    str lr, [r3, #r_fault_lr]
.if KIND == 1
    ldr r0, =0x30000000
handler_load:
    ldr r0, [r0]
.endif
fault_loop:
    b fault_loop

    .ltorg
