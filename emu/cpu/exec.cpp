#include "emu/cpu/exec.h"

namespace emu {

Machine::ProgramEnd exec_program(Machine& m, const ProgramImage& image, const std::string& tail,
                                 CpuTiming timing) {
    Cpu& cpu = m.add_device<Cpu>(m, timing);
    return m.run_program([&] { cpu.run(load_program(m, image, tail)); });
}

}  // namespace emu
