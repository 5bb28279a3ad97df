// What the seam keeps for the program on this machine: the far addresses of its routines. One per
// machine, so a fresh machine is a freshly loaded program. (The C runtime's own state lives in the
// program's data block, see pc/runtime_data.h.)
#pragma once

#include <map>
#include <utility>

#include "emu/machine.h"
#include "pc/pc.h"

namespace emu {

class ProgramRuntime : public Device {
  public:
    explicit ProgramRuntime(Machine& machine) : m(machine) {}
    Machine& m;
    std::map<std::pair<pc::Routine, pc::Entry>, pc::FarPtr> routine_addresses;
};

// The machine the seam currently runs on. Bound for the duration of a run (and by tests); the only
// global of the emulator, because the seam is a set of free functions, as it is on a real PC.
Machine* current_machine();
class SeamBinding {
  public:
    explicit SeamBinding(Machine& m);
    ~SeamBinding();
    SeamBinding(const SeamBinding&) = delete;
    SeamBinding& operator=(const SeamBinding&) = delete;

  private:
    Machine* previous_;
};

ProgramRuntime& program_runtime(Machine& m);

}  // namespace emu
