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
# Assembles and links the test image NAME.elf from SOURCE.s; further arguments go to the
# assembler (e.g. --defsym KIND=1).
function(cpu_test_image name source)
    add_custom_command(OUTPUT ${snippet_dir}/${name}.elf
        COMMAND ${ARM_AS} -mcpu=cortex-m4 -mthumb -mfpu=fpv4-sp-d16 ${ARGN} -o ${name}.o ${dir}/${source}.s
        COMMAND ${ARM_LD} -Ttext=0x08000000 -e reset -o ${name}.elf ${name}.o
        DEPENDS ${dir}/${source}.s
        WORKING_DIRECTORY ${snippet_dir}
        COMMENT "Assembling the emulator's test image ${name}")
    target_sources(test_${area} PRIVATE ${snippet_dir}/${name}.elf)
endfunction()
cpu_test_image(core_image core_image)
cpu_test_image(access_image access_image)
# The fault images, by the kinds fault_image.s lists.
cpu_test_image(fault_handler_fault fault_image --defsym KIND=1)
cpu_test_image(fault_stack_outside_ram fault_image --defsym KIND=2)
cpu_test_image(fault_return_frame_outside_ram fault_image --defsym KIND=3)
cpu_test_image(fault_reset_arm_state fault_image --defsym KIND=4)
cpu_test_image(fault_irq_arm_state fault_image --defsym KIND=5)
cpu_test_image(fault_hard_fault_arm_state fault_image --defsym KIND=6)
cpu_test_image(fault_stack_in_flash fault_image --defsym KIND=7)
target_compile_definitions(test_${area} PRIVATE CORE_IMAGE_ELF="${snippet_dir}/core_image.elf"
    ACCESS_IMAGE_ELF="${snippet_dir}/access_image.elf" FAULT_IMAGE_DIR="${snippet_dir}")
# The runner on the fault images: a lockup's report and exit code.
add_test(NAME ${area}.fault_report COMMAND bash ${dir}/fault_report.sh $<TARGET_FILE:demo-sim> ${ARM_NM}
    ${snippet_dir})
