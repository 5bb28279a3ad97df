# cmake -DINPUT=TXSOUND.SYS -DOUTPUT=file.cpp -P embed.cmake: the file's bytes as emu::txsound_sys_file()
# (emu/txsound_sys.h); without INPUT, an empty file.
set(bytes "")
if(DEFINED INPUT)
  file(READ ${INPUT} hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
endif()
file(WRITE ${OUTPUT} "// Made by txsound/embed.cmake from TXSOUND.SYS.
#include \"emu/txsound_sys.h\"

namespace emu {

namespace {
const uint8_t FILE_BYTES[] = {${bytes}0};
}  // namespace

std::span<const uint8_t> txsound_sys_file() {
    return {FILE_BYTES, sizeof FILE_BYTES - 1};
}

}  // namespace emu
")
