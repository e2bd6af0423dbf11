/* Host link of a test program: the firmware's initialised and zero-initialised data in
   sections of their own, so that firmwareReset() can put them back as the chip's reset
   does. Only the firmware's objects (the `firmware` object library) are collected. */
SECTIONS
{
    firmware_data : {
        firmware_data_start = .;
        */firmware.dir/*(.data .data.*)
        firmware_data_end = .;
    }
}
INSERT BEFORE .data;

SECTIONS
{
    firmware_bss (NOLOAD) : {
        firmware_bss_start = .;
        */firmware.dir/*(.bss .bss.* COMMON)
        firmware_bss_end = .;
    }
}
INSERT BEFORE .bss;
