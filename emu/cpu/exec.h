// Runs a DOS program file on the machine's processor core instead of the host-built program: the
// start-up loads the device drivers of `config_sys` (emu/cpu/device_driver.h), DOS sets up the PSP,
// the file is loaded at it, and the core runs it until it ends through DOS.
#pragma once

#include <string>
#include <vector>

#include "emu/cpu/cpu.h"
#include "emu/cpu/device_driver.h"
#include "emu/cpu/program_image.h"

namespace emu {

Machine::ProgramEnd exec_program(Machine& m, const ProgramImage& image, const std::string& tail,
                                 CpuTiming timing = {}, const std::vector<DeviceLine>& config_sys = {});

}  // namespace emu
