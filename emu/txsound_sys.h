// TXSOUND.SYS, the resident driver as real 16-bit code (txsound/), as this build made it: the file
// that the start-up under --exec loads as CONFIG.SYS would (emu/device_driver.h). Empty when the
// build's compiler cannot make 16-bit code.
#pragma once

#include <cstdint>
#include <span>

namespace emu {

std::span<const uint8_t> txsound_sys_file();

}  // namespace emu
