# Target build: demo.elf for the STM32F407 with its flash images, map and size report.
set(LINKER_SCRIPT ${CMAKE_SOURCE_DIR}/platform/target/stm32f407.ld)

# Object library: the image checks read its objects and their stack-use and call-graph
# files (.su and .ci next to each object).
add_library(firmware OBJECT ${FIRMWARE_SOURCES} ${PLATFORM_SOURCES})
target_include_directories(firmware PUBLIC ${FIRMWARE_INCLUDES})
target_compile_definitions(firmware PUBLIC PLATFORM_TARGET)
target_compile_options(firmware PRIVATE -fstack-usage -fcallgraph-info=su)
# The image is optimised for size whatever the build type.
if(NOT CMAKE_BUILD_TYPE STREQUAL "MinSizeRel")
    target_compile_options(firmware PRIVATE -Os)
endif()

add_executable(demo.elf $<TARGET_OBJECTS:firmware>)
target_link_options(demo.elf PRIVATE -T${LINKER_SCRIPT} -Wl,-Map=${CMAKE_BINARY_DIR}/demo.map -Wl,--print-memory-usage)
set_target_properties(demo.elf PROPERTIES LINK_DEPENDS ${LINKER_SCRIPT} LINKER_LANGUAGE CXX)
add_custom_command(TARGET demo.elf POST_BUILD
    COMMAND ${CMAKE_OBJCOPY} -O binary demo.elf demo.bin
    COMMAND ${CMAKE_OBJCOPY} -O ihex demo.elf demo.hex
    COMMAND ${CMAKE_SIZE} demo.elf
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    BYPRODUCTS ${CMAKE_BINARY_DIR}/demo.bin ${CMAKE_BINARY_DIR}/demo.hex ${CMAKE_BINARY_DIR}/demo.map)

# A second image for the checks of the chip image on the board model: the firmware without
# its main, with a main that shows every video mode in turn and ends as a text console.
set(PROBE_SOURCES ${FIRMWARE_SOURCES} ${PLATFORM_SOURCES} ${CMAKE_SOURCE_DIR}/tests/chip/probe/probe.cpp)
list(REMOVE_ITEM PROBE_SOURCES ${CMAKE_SOURCE_DIR}/src/main.cpp)
add_executable(probe.elf ${PROBE_SOURCES})
target_include_directories(probe.elf PRIVATE ${FIRMWARE_INCLUDES})
target_compile_definitions(probe.elf PRIVATE PLATFORM_TARGET)
if(NOT CMAKE_BUILD_TYPE STREQUAL "MinSizeRel")
    target_compile_options(probe.elf PRIVATE -Os)
endif()
target_link_options(probe.elf PRIVATE -T${LINKER_SCRIPT})
set_target_properties(probe.elf PROPERTIES LINK_DEPENDS ${LINKER_SCRIPT} LINKER_LANGUAGE CXX)

# The firmware's object files, one a line, for the checks.
set(FIRMWARE_OBJECT_LIST ${CMAKE_BINARY_DIR}/firmware_objects.txt)
file(GENERATE OUTPUT ${FIRMWARE_OBJECT_LIST} CONTENT "$<JOIN:$<TARGET_OBJECTS:firmware>,\n>\n")

# Checks of the image: each script under tests/target is a test, given the image and the
# list of the objects it was linked from.
file(GLOB TARGET_CHECKS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/target/check_*.py)
foreach(check ${TARGET_CHECKS})
    get_filename_component(name ${check} NAME_WE)
    add_test(NAME target.${name} COMMAND python3 ${check} ${CMAKE_BINARY_DIR}/demo.elf ${FIRMWARE_OBJECT_LIST})
endforeach()
