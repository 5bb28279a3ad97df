# SRND.COM: the program's folders compiled by the same g++ as 16-bit real-mode code, with the seam
# of pc16/ and its tiny C runtime instead of emu/, linked by srnd.ld into a .COM file.
# Included from the top CMakeLists.txt; skipped with a message when the compiler cannot do -m16.
include(CheckCXXSourceCompiles)

# A 386 needs no stack alignment beyond 4 bytes; the entry code calls routines at any even SP.
# Every function and object in a section of its own, and the linker keeps only what is reached: an
# operation of the layers' interfaces that no path of the program calls (stream_free,
# card_ensure_shadow, the driver's entries 1-9) stays in the source and its tests, not in the file.
set(SRND_COM_COMPILE_OPTIONS
    -std=c++20 -m16 -march=i386 -Os -ffreestanding -DSRND_PC16 -nostdinc++ -fno-exceptions -fno-rtti
    -ffunction-sections -fdata-sections
    -fno-asynchronous-unwind-tables -fno-unwind-tables -fno-pic -fno-pie -fno-stack-protector
    -fno-threadsafe-statics -fno-delete-null-pointer-checks --param=min-pagesize=0 -mpreferred-stack-boundary=2
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion)
set(SRND_COM_LINK_OPTIONS
    -m16 -nostdlib -no-pie -static -Wl,-T,${CMAKE_SOURCE_DIR}/pc16/srnd.ld -Wl,--build-id=none -Wl,--gc-sections
    -Wl,--no-warn-rwx-segments)

set(CMAKE_REQUIRED_FLAGS "-m16 -march=i386 -ffreestanding -nostdinc++")
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
check_cxx_source_compiles("void f() { asm volatile(\"pushfw; popfw; inb %dx, %al\"); }" SRND_COM_COMPILER_WORKS)
unset(CMAKE_REQUIRED_FLAGS)
unset(CMAKE_TRY_COMPILE_TARGET_TYPE)

if(NOT SRND_COM_COMPILER_WORKS OR NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  message(STATUS "SRND.COM: skipped, ${CMAKE_CXX_COMPILER} cannot compile 16-bit real-mode code (-m16)")
  return()
endif()

# The 16-bit objects take none of the host's options (sanitizers, warnings), only their own.
function(srnd_com_target name)
  set_target_properties(${name} PROPERTIES COMPILE_OPTIONS "" LINK_OPTIONS "" CXX_STANDARD 20)
  target_compile_options(${name} PRIVATE ${SRND_COM_COMPILE_OPTIONS})
endfunction()

file(GLOB SRND_COM_SOURCES CONFIGURE_DEPENDS app/*.cpp stream/*.cpp card/*.cpp driver/*.cpp pc/*.cpp pc16/*.cpp)
set_source_files_properties(pc16/start.S tests/dosbox/keyfeed.S PROPERTIES LANGUAGE CXX COMPILE_OPTIONS "-xassembler-with-cpp")

add_executable(srnd_com pc16/start.S ${SRND_COM_SOURCES})
srnd_com_target(srnd_com)
target_include_directories(srnd_com PRIVATE ${CMAKE_SOURCE_DIR})
target_include_directories(srnd_com SYSTEM PRIVATE ${CMAKE_SOURCE_DIR}/pc16/include)
target_link_options(srnd_com PRIVATE ${SRND_COM_LINK_OPTIONS} -Wl,-Map,${CMAKE_BINARY_DIR}/SRND.map)
set_target_properties(srnd_com PROPERTIES OUTPUT_NAME srnd_com.elf LINK_DEPENDS ${CMAKE_SOURCE_DIR}/pc16/srnd.ld)
add_custom_command(TARGET srnd_com POST_BUILD
                   COMMAND ${CMAKE_OBJCOPY} -O binary $<TARGET_FILE:srnd_com> ${CMAKE_BINARY_DIR}/SRND.COM
                   COMMENT "SRND.COM")

if(SRND_TESTS)
  # The seam's own check on a real processor (tests/dosbox/): the runtime without the program.
  set(SRND_COM_SEAM_SOURCES ${SRND_COM_SOURCES})
  list(FILTER SRND_COM_SEAM_SOURCES INCLUDE REGEX "/pc(16)?/")
  list(FILTER SRND_COM_SEAM_SOURCES EXCLUDE REGEX "/pc16/main\\.cpp$")
  # A test program on the 16-bit seam: `name`_com.elf, then FILE in the build folder.
  function(srnd_com_test_program name file)
    add_executable(${name}_com pc16/start.S ${SRND_COM_SEAM_SOURCES} ${ARGN})
    srnd_com_target(${name}_com)
    target_include_directories(${name}_com PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
    target_include_directories(${name}_com SYSTEM PRIVATE ${CMAKE_SOURCE_DIR}/pc16/include)
    target_link_options(${name}_com PRIVATE ${SRND_COM_LINK_OPTIONS})
    set_target_properties(${name}_com PROPERTIES OUTPUT_NAME ${name}_com.elf)
    add_custom_command(TARGET ${name}_com POST_BUILD
                       COMMAND ${CMAKE_OBJCOPY} -O binary $<TARGET_FILE:${name}_com> ${CMAKE_BINARY_DIR}/${file}
                       COMMENT "${file}")
  endfunction()
  srnd_com_test_program(seam_check SEAMCHK.COM tests/support/seam_check.cpp tests/dosbox/seam_check.cpp)
  # The resident driver's check as a DOS program (tests/txsound/): the runtime and the program's
  # driver interface without the rest of the program.
  srnd_com_test_program(driver_check DRVCHK.COM driver/driver.cpp tests/support/driver_check.cpp
                        tests/txsound/drvchk.cpp)

  # The DOSBox check's key feeder (see tests/dosbox/).
  add_executable(keyfeed_com tests/dosbox/keyfeed.S)
  srnd_com_target(keyfeed_com)
  target_link_options(keyfeed_com PRIVATE -m16 -nostdlib -no-pie -static -Wl,-Ttext=0x100 -Wl,-e,_start
                      -Wl,--build-id=none)
  set_target_properties(keyfeed_com PROPERTIES OUTPUT_NAME keyfeed_com.elf)
  add_custom_command(TARGET keyfeed_com POST_BUILD
                     COMMAND ${CMAKE_OBJCOPY} -O binary -j .text $<TARGET_FILE:keyfeed_com> ${CMAKE_BINARY_DIR}/KEYFEED.COM
                     COMMENT "KEYFEED.COM")
endif()
