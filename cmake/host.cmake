# Host build: the firmware linked with the board model, in test programs and the runner.
option(DEMO_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" ON)

# Every static object gets a 32-bit address, so the firmware can hand buffer addresses to
# the 32-bit DMA registers as on the chip.
add_compile_options(-fno-pie)
add_link_options(-no-pie)
# The reset code's section bounds: the host linker has _edata already; the others point at
# it, so a reset sequence run here would load and zero nothing (the runner starts after it).
add_link_options(-Wl,--defsym=_sidata=_edata,--defsym=_sdata=_edata,--defsym=_sbss=_edata,--defsym=_ebss=_edata)
if(DEMO_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()

find_package(Threads REQUIRED)
find_package(GTest REQUIRED)
find_package(PNG REQUIRED)  # the monitor's pictures
find_package(PkgConfig REQUIRED)
pkg_check_modules(CAPSTONE REQUIRED IMPORTED_TARGET capstone)  # the cycle model's decoder
pkg_check_modules(UNICORN REQUIRED IMPORTED_TARGET unicorn)    # the chip image's emulator

file(GLOB_RECURSE BOARD_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/sim/*.cpp)
list(FILTER BOARD_SOURCES EXCLUDE REGEX "/sim/(runner|demo-sim)/")
add_library(boardmodel STATIC ${BOARD_SOURCES})
target_include_directories(boardmodel PUBLIC ${CMAKE_SOURCE_DIR}/sim ${CMAKE_SOURCE_DIR}/platform/include)
target_link_libraries(boardmodel PUBLIC Threads::Threads PNG::PNG PkgConfig::CAPSTONE PkgConfig::UNICORN)

# Object library: every handler a module defines must take over its weak vector slot.
add_library(firmware OBJECT ${FIRMWARE_SOURCES} ${PLATFORM_SOURCES})
target_include_directories(firmware PUBLIC ${FIRMWARE_INCLUDES})
# The fault handlers keep their locals where a debugger finds them, as on the chip: no
# stack instrumentation there.
if(DEMO_SANITIZE)
    set_source_files_properties(${CMAKE_SOURCE_DIR}/src/system/stm32f4xx_it.cpp
        PROPERTIES COMPILE_OPTIONS -fno-sanitize=address)
endif()
# The firmware's main is an entry point of the board model's runner here.
target_compile_definitions(firmware PRIVATE main=firmware_main)

file(GLOB RUNNER_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/sim/runner/*.cpp)
add_library(runner STATIC ${RUNNER_SOURCES})
target_include_directories(runner PUBLIC ${CMAKE_SOURCE_DIR}/sim/runner ${FIRMWARE_INCLUDES})
target_link_libraries(runner PUBLIC boardmodel)

file(GLOB DEMO_SIM_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/sim/demo-sim/*.cpp)
add_executable(demo-sim ${DEMO_SIM_SOURCES} $<TARGET_OBJECTS:firmware>)
target_link_libraries(demo-sim PRIVATE runner)

# Tools that run firmware modules on the host (tools/host/<name>.cpp -> <name>).
file(GLOB HOST_TOOLS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/host/*.cpp)
foreach(tool ${HOST_TOOLS})
    get_filename_component(name ${tool} NAME_WE)
    add_executable(${name} ${tool} $<TARGET_OBJECTS:firmware>)
    target_link_libraries(${name} PRIVATE runner)
endforeach()

# The builds beside this one, each in a folder of its own under one root: the target build,
# whose images the chip tests run, and for a build with the sanitizers a runner without them
# (the whole show from the chip image); a build without them is that runner itself. Every
# build of this one builds them again (their own Ninja finds what is out of date), so the
# tests never run stale images.
set(DEMO_BUILD_ROOT "${CMAKE_SOURCE_DIR}/build" CACHE PATH "The folder of the host, target and fast runner builds")
set(DEMO_TARGET_DIR ${DEMO_BUILD_ROOT}/target)
include(ExternalProject)
ExternalProject_Add(chip-images
    SOURCE_DIR ${CMAKE_SOURCE_DIR}
    BINARY_DIR ${DEMO_TARGET_DIR}
    CMAKE_ARGS -DCMAKE_BUILD_TYPE=MinSizeRel -DCMAKE_TOOLCHAIN_FILE=${CMAKE_SOURCE_DIR}/cmake/arm-none-eabi.cmake
    BUILD_ALWAYS ON
    USES_TERMINAL_BUILD ON
    INSTALL_COMMAND "")
if(DEMO_SANITIZE)
    set(DEMO_FAST_DIR ${DEMO_BUILD_ROOT}/demo)
    if(DEMO_FAST_DIR STREQUAL CMAKE_BINARY_DIR)
        message(FATAL_ERROR "${DEMO_FAST_DIR} is the runner without the sanitizers: configure it with -DDEMO_SANITIZE=OFF")
    endif()
    ExternalProject_Add(fast-runner
        SOURCE_DIR ${CMAKE_SOURCE_DIR}
        BINARY_DIR ${DEMO_FAST_DIR}
        CMAKE_ARGS -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDEMO_SANITIZE=OFF -DDEMO_BUILD_ROOT=${DEMO_BUILD_ROOT}
        BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target demo-sim
        BUILD_ALWAYS ON
        USES_TERMINAL_BUILD ON
        INSTALL_COMMAND "")
    set(DEMO_FAST_SIM ${DEMO_FAST_DIR}/demo-sim)
else()
    set(DEMO_FAST_SIM $<TARGET_FILE:demo-sim>)
endif()

# One test program per folder under tests/ (but the target image checks).
include(GoogleTest)
set(FIRMWARE_SECTIONS ${CMAKE_SOURCE_DIR}/tests/support/firmware_sections.ld)
set(DEMO_ARTIFACTS ${CMAKE_BINARY_DIR}/artifacts)
file(MAKE_DIRECTORY ${DEMO_ARTIFACTS})
file(GLOB TEST_DIRS LIST_DIRECTORIES true ${CMAKE_SOURCE_DIR}/tests/*)
foreach(dir ${TEST_DIRS})
    if(NOT IS_DIRECTORY ${dir})
        continue()
    endif()
    get_filename_component(area ${dir} NAME)
    if(area STREQUAL "target" OR area STREQUAL "support")
        continue()
    endif()
    file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp)
    if(NOT sources)
        continue()
    endif()
    add_executable(test_${area} ${sources} ${CMAKE_SOURCE_DIR}/tests/support/firmware_reset.cpp
        $<TARGET_OBJECTS:firmware>)
    target_include_directories(test_${area} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
    # The firmware's data in sections of their own, for the reset before each test.
    target_link_options(test_${area} PRIVATE -Wl,-T,${FIRMWARE_SECTIONS})
    set_property(TARGET test_${area} APPEND PROPERTY LINK_DEPENDS ${FIRMWARE_SECTIONS})
    target_link_libraries(test_${area} PRIVATE runner GTest::gtest GTest::gtest_main)
    # A folder's own build steps (e.g. inputs assembled for the chip).
    if(EXISTS ${dir}/test_inputs.cmake)
        include(${dir}/test_inputs.cmake)
    endif()
    target_compile_definitions(test_${area} PRIVATE
        DEMO_ARTIFACTS="${DEMO_ARTIFACTS}" DEMO_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
        DEMO_TARGET_ELF="${DEMO_TARGET_DIR}/demo.elf" DEMO_PROBE_ELF="${DEMO_TARGET_DIR}/probe.elf")
    # CTest runs each test in a process of its own; the programs also pass run whole.
    gtest_discover_tests(test_${area} TEST_PREFIX ${area}. DISCOVERY_TIMEOUT 60
        PROPERTIES ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1")
endforeach()

add_dependencies(test_chip chip-images)

# The whole show from the chip image, in the runner without the sanitizers: the emulator
# under the sanitizers would take too long for it.
add_test(NAME chip.whole_show COMMAND bash ${CMAKE_SOURCE_DIR}/tests/chip/show.sh ${DEMO_FAST_SIM}
    ${DEMO_TARGET_DIR}/demo.elf ${DEMO_ARTIFACTS})
# The longest test: started first when CTest runs tests in parallel.
set_tests_properties(chip.whole_show PROPERTIES COST 1000)

# The runner's bad input (bad chip images among it) and its options on the chip image, with
# the sanitizers.
add_test(NAME chip.runner_input COMMAND bash ${CMAKE_SOURCE_DIR}/tests/chip/runner_input.sh $<TARGET_FILE:demo-sim>
    ${DEMO_TARGET_DIR}/demo.elf ${DEMO_ARTIFACTS})

# Whole-run tests of the runner program.
file(GLOB RUN_CHECKS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/runs/*.sh)
foreach(check ${RUN_CHECKS})
    get_filename_component(name ${check} NAME_WE)
    add_test(NAME runs.${name} COMMAND bash ${check} $<TARGET_FILE:demo-sim> ${DEMO_ARTIFACTS})
endforeach()

# The build and its scripts: the chip images and the fast runner the tests run are no older
# than what they are built from; scripts/demo --help answers without a set-up or a build.
add_test(NAME build.chip_images_current COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/current
    ${DEMO_TARGET_DIR} demo.elf probe.elf)
if(DEMO_SANITIZE)
    add_test(NAME build.fast_runner_current COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/current
        ${DEMO_FAST_DIR} demo-sim)
endif()
add_test(NAME build.demo_help COMMAND bash ${CMAKE_SOURCE_DIR}/tests/build/demo_help.sh
    ${DEMO_BUILD_ROOT} ${DEMO_ARTIFACTS})
