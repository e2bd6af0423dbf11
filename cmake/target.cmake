# Target build: demo.elf for the STM32F407 with its flash images, map and size report.
set(LINKER_SCRIPT ${CMAKE_SOURCE_DIR}/platform/target/stm32f407.ld)
add_executable(demo.elf ${FIRMWARE_SOURCES} ${PLATFORM_SOURCES})
target_include_directories(demo.elf PRIVATE ${FIRMWARE_INCLUDES})
target_compile_definitions(demo.elf PRIVATE PLATFORM_TARGET)
target_compile_options(demo.elf PRIVATE -Os -g)
target_link_options(demo.elf PRIVATE -T${LINKER_SCRIPT} -Wl,-Map=${CMAKE_BINARY_DIR}/demo.map -Wl,--print-memory-usage)
set_target_properties(demo.elf PROPERTIES LINK_DEPENDS ${LINKER_SCRIPT})
add_custom_command(TARGET demo.elf POST_BUILD
    COMMAND ${CMAKE_OBJCOPY} -O binary demo.elf demo.bin
    COMMAND ${CMAKE_OBJCOPY} -O ihex demo.elf demo.hex
    COMMAND ${CMAKE_SIZE} demo.elf
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    BYPRODUCTS ${CMAKE_BINARY_DIR}/demo.bin ${CMAKE_BINARY_DIR}/demo.hex ${CMAKE_BINARY_DIR}/demo.map)

# Checks of the image: each script under tests/target is a test.
file(GLOB TARGET_CHECKS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/target/check_*.py)
foreach(check ${TARGET_CHECKS})
    get_filename_component(name ${check} NAME_WE)
    add_test(NAME target.${name} COMMAND python3 ${check} ${CMAKE_BINARY_DIR}/demo.elf)
endforeach()
