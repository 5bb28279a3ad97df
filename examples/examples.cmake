# Small DOS programs of one's own against the card (docs/own_program.md): each examples/NAME.s is
# assembled by GNU as into build/NAME.COM (in capitals), to run with srnd --exec or on a DOS PC.
find_program(GNU_AS as)
find_program(GNU_LD ld)
if(NOT GNU_AS OR NOT GNU_LD)
  message(STATUS "examples: skipped, no GNU as and ld")
  return()
endif()
file(GLOB EXAMPLE_PROGRAMS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/examples/*.s)
set(EXAMPLE_COM_FILES)
foreach(example_source ${EXAMPLE_PROGRAMS})
  get_filename_component(example_name ${example_source} NAME_WE)
  string(TOUPPER ${example_name} example_upper)
  set(example_com ${CMAKE_BINARY_DIR}/${example_upper}.COM)
  add_custom_command(OUTPUT ${example_com}
    COMMAND ${GNU_AS} --32 ${example_source} -o ${CMAKE_BINARY_DIR}/example_${example_name}.o
    COMMAND ${GNU_LD} -m elf_i386 -Ttext=0x100 -e _start --oformat binary
            ${CMAKE_BINARY_DIR}/example_${example_name}.o -o ${example_com}
    DEPENDS ${example_source} COMMENT "${example_upper}.COM" VERBATIM)
  list(APPEND EXAMPLE_COM_FILES ${example_com})
endforeach()
add_custom_target(examples ALL DEPENDS ${EXAMPLE_COM_FILES})
