@ A small image for the emulator's tests of bus access times: each block below starts at a
@ label reached by a branch, loads from SRAM first (2 cycles; so the block has more than one
@ access to tell apart), runs single-cycle instructions, and then accesses the test's probe
@ device (a page the STM32F407 leaves free) in one load or store form. The comments give
@ the cycles from the block's start to the probe access, by the cycle model's figures.
    .syntax unified
    .cpu cortex-m4
    .thumb

    .equ sram, 0x20000000
    .equ PROBE, 0x40007800
    .equ PERIPH_BB, 0x42000000
    .equ GPIOD_ODR, 0x40020C14
    @ The probe's word at 0x110, through the bit-band alias: bits 3 and 4.
    .equ probe_bit3, PERIPH_BB + (PROBE + 0x110 - 0x40000000) * 32 + 3 * 4

    .section .text
vectors:
    .word 0x20001000
    .word reset + 1

    .global reset
    .thumb_func
reset:
    ldr r7, =sram
    ldr r0, =PROBE + 0x100
    ldr r5, =probe_bit3
    movs r1, #1
    b imm_store

imm_store:                    @ 2 + 2: offset 0x108
    ldr r6, [r7]
    nop
    nop
    str r1, [r0, #8]
    b imm_load
imm_load:                     @ 2 + 3: 0x104
    ldr r6, [r7]
    nop
    nop
    nop
    ldr r2, [r0, #4]
    b negative_imm
negative_imm:                 @ 2 + 1: 0x0FC
    ldr r6, [r7]
    nop
    ldr r2, [r0, #-4]
    b register_offset
register_offset:              @ 2 + 2: 0x108
    ldr r6, [r7]
    movs r3, #8
    nop
    ldr r2, [r0, r3]
    b register_shifted
register_shifted:             @ 2 + 1: 0x100 + 4 * 8 = 0x120
    ldr r6, [r7]
    movs r3, #8
    str r1, [r0, r3, lsl #2]
    b halfword
halfword:                     @ 2 + 1: 0x102, 2 bytes
    ldr r6, [r7]
    nop
    ldrh r2, [r0, #2]
    b byte
byte:                         @ 2 + 4: 0x103, 1 byte
    ldr r6, [r7]
    nop
    nop
    nop
    nop
    strb r1, [r0, #3]
    b pre_index
pre_index:                    @ 2 + 1: 0x200 + 4 = 0x204, written back to r4
    ldr r6, [r7]
    add r4, r0, #0x100
    ldr r2, [r4, #4]!
    b post_index
post_index:                   @ 2 + 2: 0x200, then r4 = 0x204
    ldr r6, [r7]
    add r4, r0, #0x100
    nop
    str r1, [r4], #4
    b load_multiple
load_multiple:                @ 2 + 1: 0x200, 0x204, 0x208
    ldr r6, [r7]
    add r4, r0, #0x100
    ldm r4, {r1, r2, r3}
    b store_multiple
store_multiple:               @ 2 + 3: below 0x210 with writeback: 0x208, 0x20C
    ldr r6, [r7]
    add r4, r0, #0x110
    movs r1, #1
    movs r2, #2
    stmdb r4!, {r1, r2}
    b load_double
load_double:                  @ 2 + 1: 0x108, 0x10C
    ldr r6, [r7]
    nop
    ldrd r2, r3, [r0, #8]
    b store_double
store_double:                 @ 2 + 2: 0x0F8, 0x0FC
    ldr r6, [r7]
    nop
    nop
    strd r1, r2, [r0, #-8]
    b bit_band_store
bit_band_store:               @ 2 + 1: the word at 0x110 read and written
    ldr r6, [r7]
    nop
    str r1, [r5]
    b bit_band_load
bit_band_load:                @ 2 + 2: the word at 0x110 read (bit 4)
    ldr r6, [r7]
    nop
    nop
    ldr r2, [r5, #4]
    b two_stores
two_stores:                   @ 2 + 1: 0x100; then 1 (the store) + 1: 0x100 again
    ldr r6, [r7]
    nop
    str r1, [r0]
    nop
    str r1, [r0]
    ldr r4, =GPIOD_ODR
    b gpio_store
gpio_store:                   @ 2 + 1 + 12 (UDIV, its worst case) + 1 (MUL): GPIOD's ODR
    ldr r6, [r7]
    movs r3, #7
    udiv r3, r1, r3
    mul r3, r3, r3
    str r1, [r4]
    b done
done:
    b done

    .ltorg
