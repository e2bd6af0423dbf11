@ Code snippets of the cycle model's tests; each is a sized symbol.
    .syntax unified
    .thumb
    .text

    .macro snippet name
    .balign 4
\name:
    .endm
    .macro end name
    .size \name, . - \name
    .endm

    snippet alu_run
    adds r0, r0, #1
    mov r1, r2
    lsls r3, r3, #2
    cmp r0, r1
    ubfx r4, r5, #3, #4
    ssat r6, #8, r7
    sxth r0, r1
    it eq
    moveq r0, #0
    nop
    muls r0, r1, r0
    smull r0, r1, r2, r3
    smlabb r0, r1, r2, r3
    dmb
    end alu_run

    snippet loads
    ldr r0, [r1]
    ldr r2, [r1, #4]
    ldrb r3, [r1, r2]
    adds r0, #1
    ldrh r4, [r1]
    str r0, [r1]
    ldr.w r5, [pc, #8]
    ldrsh r6, [r1, #2]!
    end loads

    snippet multiples
    push {r4-r7, lr}
    ldmia r0!, {r1-r3}
    stmia r0!, {r1, r2}
    ldrd r0, r1, [r2]
    strd r0, r1, [r2, #8]
    pop {r4-r7, pc}
    end multiples

    snippet divide
    sdiv r0, r1, r2
    udiv r3, r4, r5
    end divide

    snippet vfp
    vadd.f32 s0, s1, s2
    vmla.f32 s0, s1, s2
    vdiv.f32 s3, s4, s5
    vsqrt.f32 s6, s7
    vmov r0, s0
    vmov s0, s1, r0, r1
    vldr s0, [r0]
    vstr s1, [r0, #4]
    vpush {s16-s19}
    vpop {d8}
    vcvt.s32.f32 s0, s0
    vmrs APSR_nzcv, fpscr
    end vfp

    snippet mixed_widths
    movs r0, #1
    ldr.w r1, [r2, #256]
    adds r0, r0, r1
    sdiv r3, r0, r1
    bx lr
    end mixed_widths

    snippet ends_cbz
    cmp r0, #1
    cbz r1, 1f
    nop
1:
    end ends_cbz

    snippet ends_mov_pc
    adds r0, #1
    mov pc, lr
    end ends_mov_pc

    snippet ends_ldr_pc
    ldr r0, [sp]
    ldr pc, [sp], #4
    end ends_ldr_pc

    snippet ends_tbb
    tbb [pc, r0]
    end ends_tbb

    snippet undecodable
    movs r0, #1
    adds r0, #2
    .inst.w 0xffffffff
    movs r1, #1
    end undecodable
