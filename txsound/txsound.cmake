# TXSOUND.SYS: the resident driver, built from txsound/ by the same g++ and the same 16-bit options
# as SRND.COM (pc16/srnd_com.cmake), with pc16/'s instruction-level calls and routine entry code,
# linked by txsound.ld into a DOS device driver. It is also embedded in srnd (emu/txsound_sys.h),
# whose --exec start-up loads it; without a compiler for 16-bit code the embedded file is empty
# and --exec keeps the machine's own stand-in. Included from the top CMakeLists.txt after SRND.COM.
set(TXSOUND_SYS_SOURCE ${CMAKE_BINARY_DIR}/txsound_sys_file.cpp)
set(TXSOUND_EMBED ${CMAKE_SOURCE_DIR}/txsound/embed.cmake)
if(TARGET srnd_com)
  file(GLOB TXSOUND_SOURCES CONFIGURE_DEPENDS txsound/*.cpp)
  set_source_files_properties(txsound/txsound.S PROPERTIES LANGUAGE CXX COMPILE_OPTIONS "-xassembler-with-cpp")
  add_executable(txsound_sys txsound/txsound.S ${TXSOUND_SOURCES} pc16/instructions.cpp)
  srnd_com_target(txsound_sys)
  # Arguments in registers: the calls of its many small functions take less room.
  target_compile_options(txsound_sys PRIVATE -mregparm=3)
  target_include_directories(txsound_sys PRIVATE ${CMAKE_SOURCE_DIR})
  target_include_directories(txsound_sys SYSTEM PRIVATE ${CMAKE_SOURCE_DIR}/pc16/include)
  target_link_options(txsound_sys PRIVATE -m16 -nostdlib -no-pie -static
                      -Wl,-T,${CMAKE_SOURCE_DIR}/txsound/txsound.ld -Wl,--build-id=none -Wl,--gc-sections
                      -Wl,--no-warn-rwx-segments -Wl,-Map,${CMAKE_BINARY_DIR}/TXSOUND.map)
  set_target_properties(txsound_sys PROPERTIES OUTPUT_NAME txsound_sys.elf
                        LINK_DEPENDS ${CMAKE_SOURCE_DIR}/txsound/txsound.ld)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/TXSOUND.SYS ${TXSOUND_SYS_SOURCE}
                     COMMAND ${CMAKE_OBJCOPY} -O binary $<TARGET_FILE:txsound_sys> ${CMAKE_BINARY_DIR}/TXSOUND.SYS
                     COMMAND ${CMAKE_COMMAND} -DINPUT=${CMAKE_BINARY_DIR}/TXSOUND.SYS -DOUTPUT=${TXSOUND_SYS_SOURCE}
                             -P ${TXSOUND_EMBED}
                     DEPENDS txsound_sys ${TXSOUND_EMBED}
                     COMMENT "TXSOUND.SYS")
else()
  add_custom_command(OUTPUT ${TXSOUND_SYS_SOURCE}
                     COMMAND ${CMAKE_COMMAND} -DOUTPUT=${TXSOUND_SYS_SOURCE} -P ${TXSOUND_EMBED}
                     DEPENDS ${TXSOUND_EMBED})
endif()
add_custom_target(txsound_sys_file DEPENDS ${TXSOUND_SYS_SOURCE})
target_sources(srnd_emu PRIVATE ${TXSOUND_SYS_SOURCE})
add_dependencies(srnd_emu txsound_sys_file)
