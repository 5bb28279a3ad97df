// Runs a DOS program file on the machine's processor core instead of the host-built program: DOS
// sets up the PSP, the file is loaded at it, and the core runs it until it ends through DOS.
#pragma once

#include <string>

#include "emu/cpu/cpu.h"
#include "emu/cpu/program_image.h"

namespace emu {

Machine::ProgramEnd exec_program(Machine& m, const ProgramImage& image, const std::string& tail,
                                 CpuTiming timing = {});

}  // namespace emu
