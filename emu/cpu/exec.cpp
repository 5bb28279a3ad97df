/*
 * Adds the processor core to the machine, then, inside the run_program callback, loads the drivers
 * before the program and runs it.
 */
#include "emu/cpu/exec.h"

namespace emu {

Machine::ProgramEnd exec_program(Machine& m, const ProgramImage& image, const std::string& tail,
                                 CpuTiming timing, const std::vector<DeviceLine>& config_sys) {
    Cpu& cpu = m.add_device<Cpu>(m, timing);
    return m.run_program([&] {
        load_device_drivers(m, cpu, config_sys);
        cpu.run(load_program(m, image, tail));
    });
}

}  // namespace emu
