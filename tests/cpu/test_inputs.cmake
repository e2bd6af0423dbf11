# The code snippets of the cycle model's tests, assembled for the chip and embedded as bytes,
# and the small image the emulator's tests of the core run.
find_program(ARM_AS arm-none-eabi-as REQUIRED)
find_program(ARM_OBJCOPY arm-none-eabi-objcopy REQUIRED)
find_program(ARM_NM arm-none-eabi-nm REQUIRED)
set(snippet_dir ${CMAKE_CURRENT_BINARY_DIR}/cpu_snippets)
file(MAKE_DIRECTORY ${snippet_dir})
add_custom_command(OUTPUT ${snippet_dir}/snippets.h
    COMMAND ${ARM_AS} -mcpu=cortex-m4 -mthumb -mfpu=fpv4-sp-d16 -o snippets.o ${dir}/snippets.s
    COMMAND ${ARM_OBJCOPY} -O binary -j .text snippets.o snippets.bin
    COMMAND ${ARM_NM} -S --defined-only snippets.o > snippets.sym
    COMMAND ${CMAKE_COMMAND} -DBIN=snippets.bin -DSYMS=snippets.sym -DOUT=snippets.h
            -P ${dir}/embed_snippets.cmake
    DEPENDS ${dir}/snippets.s ${dir}/embed_snippets.cmake
    WORKING_DIRECTORY ${snippet_dir}
    COMMENT "Assembling the cycle model's test snippets")
target_sources(test_${area} PRIVATE ${snippet_dir}/snippets.h)
target_include_directories(test_${area} PRIVATE ${snippet_dir})

find_program(ARM_LD arm-none-eabi-ld REQUIRED)
add_custom_command(OUTPUT ${snippet_dir}/core_image.elf
    COMMAND ${ARM_AS} -mcpu=cortex-m4 -mthumb -mfpu=fpv4-sp-d16 -o core_image.o ${dir}/core_image.s
    COMMAND ${ARM_LD} -Ttext=0x08000000 -e reset -o core_image.elf core_image.o
    DEPENDS ${dir}/core_image.s
    WORKING_DIRECTORY ${snippet_dir}
    COMMENT "Assembling the emulator's test image")
target_sources(test_${area} PRIVATE ${snippet_dir}/core_image.elf)
target_compile_definitions(test_${area} PRIVATE CORE_IMAGE_ELF="${snippet_dir}/core_image.elf")
