// A DEVICE= line of CONFIG.SYS, carried out as DOS does at the machine's start-up, before the
// program runs: the driver's file at segment:0000, its strategy routine far-called with ES:BX = an
// INIT request, then its interrupt routine, on the processor core; the driver answers with its
// status and its break address, from which on DOS may take its memory back. The request lines
// after DEVICE= (the file name and the driver's options) go to the driver as they are.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "emu/cpu/cpu.h"

namespace emu {

struct DeviceLine {
    std::span<const uint8_t> file;  // the .SYS file's bytes
    std::string line;               // what follows DEVICE=: "TXSOUND.SYS /B:388 ..."
};

// Loads each driver in turn from DRIVER_SEG up, the next at the paragraph after the last one's
// break address; the room ends at the program's first memory control block. A file that does not
// fit, or a driver that refuses or answers with a break address outside its room, is a machine
// fault. The trace sees none of it: the program has not started.
void load_device_drivers(Machine& m, Cpu& cpu, const std::vector<DeviceLine>& config_sys);

}  // namespace emu
