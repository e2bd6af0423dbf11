@ A small image for the emulator's tests of the core: the bit-band aliases, an interrupt
@ taken with the FP context active (the extended frame), a store to flash and a fetch from
@ the CCM RAM, both ending in the hard-fault handler, which resumes where `resume` says,
@ an interrupt preempting a handler of lower priority, and one tail-chained to a handler of
@ its own priority. The results go to `results` in SRAM.
    .syntax unified
    .cpu cortex-m4
    .fpu fpv4-sp-d16
    .thumb

    .equ results, 0x20000000      @ words: see the labels below
    .equ r_sram_word, 0x00        @ the SRAM word after the bit-band write
    .equ r_alias_read, 0x04       @ the bit read back through the alias
    .equ r_irq_lr, 0x08           @ LR in the interrupt handler (EXC_RETURN)
    .equ r_irq_sp, 0x0C           @ SP in the interrupt handler (the frame)
    .equ r_fp_after, 0x10         @ s0..s3 after the return (4 words)
    .equ r_faults, 0x20           @ the hard faults taken
    .equ r_fault_pc, 0x24         @ their stacked PCs (2 words)
    .equ r_resume, 0x2C           @ where the hard-fault handler resumes
    .equ r_done, 0x30             @ 1 at the end
    .equ r_irq1_sp, 0x34          @ SP and LR in the handlers of IRQ1 to IRQ4
    .equ r_irq1_lr, 0x38
    .equ r_irq2_sp, 0x3C
    .equ r_irq2_lr, 0x40
    .equ r_irq3_sp, 0x44
    .equ r_irq3_lr, 0x48
    .equ r_irq4_sp, 0x4C
    .equ r_irq4_lr, 0x50
    .equ r_log_n, 0x54            @ the tags the handlers log, in order: their count
    .equ r_log, 0x58              @ and the tags (words)

    .equ bitband_word, 0x20000100
    .equ SRAM_BB, 0x22000000
    .equ PERIPH_BB, 0x42000000
    .equ GPIOD_ODR, 0x40020C14
    .equ CPACR, 0xE000ED88
    .equ NVIC_ISER0, 0xE000E100
    .equ NVIC_ISPR0, 0xE000E200
    .equ NVIC_IPR0, 0xE000E400
    .equ CCM, 0x10000000

    .section .text
vectors:
    .word 0x20001000
    .word reset + 1
    .word 0
    .word hardfault + 1
    .rept 12
    .word 0
    .endr
    .word irq0 + 1
    .word irq1 + 1
    .word irq2 + 1
    .word irq3 + 1
    .word irq4 + 1

@ Appends tag to the log (r0 to r3 change).
.macro log tag
    ldr r0, =results
    ldr r1, [r0, #r_log_n]
    add r2, r0, #r_log
    movs r3, #\tag
    str r3, [r2, r1, lsl #2]
    adds r1, #1
    str r1, [r0, #r_log_n]
.endm

@ Saves SP and LR at results + offset (r0 and r1 change).
.macro save_sp_lr offset
    ldr r0, =results
    mov r1, sp
    str r1, [r0, #\offset]
    str lr, [r0, #\offset + 4]
.endm

    .global reset
    .thumb_func
reset:
    ldr r7, =results
    movs r0, #0
    str r0, [r7, #r_faults]
    @ Bit 4 of a word in SRAM set through its alias, then read back.
    ldr r0, =SRAM_BB + (bitband_word - 0x20000000) * 32 + 4 * 4
    movs r1, #1
    str r1, [r0]
    ldr r2, =bitband_word
    ldr r2, [r2]
    str r2, [r7, #r_sram_word]
    ldr r2, [r0]
    str r2, [r7, #r_alias_read]
    @ Bit 12 of GPIOD's output register through the peripheral alias.
    ldr r0, =PERIPH_BB + (GPIOD_ODR - 0x40000000) * 32 + 12 * 4
    str r1, [r0]

    @ The FPU on, four FP registers set, then an interrupt.
    ldr r0, =CPACR
    ldr r1, [r0]
    orr r1, r1, #0x00F00000
    str r1, [r0]
    dsb
    isb
    vmov.f32 s0, #1.0
    vmov.f32 s1, #2.0
    vmov.f32 s2, #3.0
    vmov.f32 s3, #4.0
    ldr r0, =NVIC_ISER0
    movs r1, #1
    str r1, [r0]
    ldr r0, =NVIC_ISPR0
    str r1, [r0]
    b 1f                          @ the emulator takes interrupts between blocks
1:
    vstr s0, [r7, #r_fp_after]
    vstr s1, [r7, #r_fp_after + 4]
    vstr s2, [r7, #r_fp_after + 8]
    vstr s3, [r7, #r_fp_after + 12]

    @ A store to flash.
    ldr r0, =after_flash
    str r0, [r7, #r_resume]
    ldr r0, =vectors
    movs r1, #0
flash_store:
    str r1, [r0]
after_flash:
    @ Code in the CCM RAM (bx lr), called: the CCM cannot be executed from.
    ldr r0, =after_ccm
    str r0, [r7, #r_resume]
    ldr r0, =CCM
    movw r1, #0x4770
    strh r1, [r0]
    adds r0, #1
    blx r0
after_ccm:
    @ IRQ1 and IRQ3 at priority 15, IRQ2 at 0, IRQ4 at 15 (4 bits, the top of each byte).
    movs r0, #0
    str r0, [r7, #r_log_n]
    ldr r0, =NVIC_IPR0
    ldr r1, =0xF000F000
    str r1, [r0]
    movs r1, #0xF0
    str r1, [r0, #4]
    ldr r0, =NVIC_ISER0
    movs r1, #0x1E
    str r1, [r0]
    @ IRQ1: its handler pends IRQ2, which preempts it.
    ldr r0, =NVIC_ISPR0
    movs r1, #1 << 1
    str r1, [r0]
    b 1f
1:
    @ IRQ3: its handler pends IRQ4, which waits for its return and is tail-chained.
    ldr r0, =NVIC_ISPR0
    movs r1, #1 << 3
    str r1, [r0]
    b 1f
1:
    movs r0, #1
    str r0, [r7, #r_done]
done:
    b done

    .thumb_func
irq0:
    ldr r0, =results
    str lr, [r0, #r_irq_lr]
    str sp, [r0, #r_irq_sp]
    vmov.f32 s0, #-1.0
    vmov.f32 s1, #-2.0
    vmov.f32 s2, #-3.0
    vmov.f32 s3, #-4.0
    bx lr

    .thumb_func
irq1:
    save_sp_lr r_irq1_sp
    log 1
    ldr r0, =NVIC_ISPR0
    movs r1, #1 << 2
    str r1, [r0]
    b irq1_resume
irq1_resume:
    log 2
    bx lr

    .thumb_func
irq2:
    save_sp_lr r_irq2_sp
    log 3
    b irq2_return
irq2_return:
    bx lr

    .thumb_func
irq3:
    save_sp_lr r_irq3_sp
    log 4
    ldr r0, =NVIC_ISPR0
    movs r1, #1 << 4
    str r1, [r0]
    b 1f
1:
    log 5
    b irq3_return
irq3_return:
    bx lr

    .thumb_func
irq4:
    save_sp_lr r_irq4_sp
    log 6
    bx lr

    .thumb_func
hardfault:
    mrs r0, msp
    ldr r3, =results
    ldr r1, [r3, #r_faults]
    ldr r2, [r0, #24]
    add r12, r3, #r_fault_pc
    str r2, [r12, r1, lsl #2]
    adds r1, #1
    str r1, [r3, #r_faults]
    ldr r2, [r3, #r_resume]
    bic r2, r2, #1
    str r2, [r0, #24]
    bx lr

    .ltorg
