/* Memory placement of the firmware on the STM32F407. */
ENTRY(Reset_Handler)

MEMORY
{
    FLASH (rx)  : ORIGIN = 0x08000000, LENGTH = 1024K
    CCMRAM (rw) : ORIGIN = 0x10000000, LENGTH = 64K
    SRAM1 (rw)  : ORIGIN = 0x20000000, LENGTH = 112K
    SRAM2 (rw)  : ORIGIN = 0x2001C000, LENGTH = 16K
}

SECTIONS
{
    .isr_vector ORIGIN(FLASH) :
    {
        KEEP(*(.isr_vector))
    } > FLASH

    .text :
    {
        . = ALIGN(4);
        *(.text .text.*)
        *(.glue_7 .glue_7t .vfp11_veneer .v4_bx)
        KEEP(*(.init))
        KEEP(*(.fini))
        . = ALIGN(4);
    } > FLASH

    .rodata :
    {
        . = ALIGN(4);
        *(.rodata .rodata.*)
        . = ALIGN(4);
    } > FLASH

    .ARM.extab : { *(.ARM.extab* .gnu.linkonce.armextab.*) } > FLASH
    .ARM.exidx : { __exidx_start = .; *(.ARM.exidx* .gnu.linkonce.armexidx.*) __exidx_end = .; } > FLASH

    .preinit_array : { KEEP(*(.preinit_array*)) } > FLASH
    .init_array : { KEEP(*(SORT(.init_array.*))) KEEP(*(.init_array*)) } > FLASH
    .fini_array : { KEEP(*(SORT(.fini_array.*))) KEEP(*(.fini_array*)) } > FLASH

    _sidata = LOADADDR(.data);

    .data ORIGIN(CCMRAM) :
    {
        . = ALIGN(4);
        _sdata = .;
        *(.data .data.*)
        . = ALIGN(4);
        _edata = .;
    } > CCMRAM AT > FLASH

    .ccmram (NOLOAD) :
    {
        . = ALIGN(4);
        *(.ccmram .ccmram.*)
        . = ALIGN(4);
    } > CCMRAM

    .bss (NOLOAD) :
    {
        . = ALIGN(4);
        _sbss = .;
        *(.bss .bss.*)
        *(COMMON)
        . = ALIGN(4);
        _ebss = .;
    } > CCMRAM

    .co_stack (NOLOAD) :
    {
        . = ALIGN(8);
        KEEP(*(.co_stack .co_stack.*))
    } > CCMRAM

    .sram1 ORIGIN(SRAM1) (NOLOAD) :
    {
        KEEP(*(.sram1 .sram1.*))
    } > SRAM1

    .sram2 ORIGIN(SRAM2) (NOLOAD) :
    {
        KEEP(*(.sram2 .sram2.*))
    } > SRAM2

}
