// The part of the program's image that its C runtime owns on this machine: the far addresses of the
// program's routines, the open files, the console break disposition. One per machine, so a fresh
// machine is a freshly loaded program.
#pragma once

#include <map>
#include <utility>

#include "emu/machine.h"
#include "pc/pc.h"

namespace pc {
struct File {
    uint16_t handle = 0;
    bool open = false;
};
}  // namespace pc

namespace emu {

class ProgramRuntime : public Device {
  public:
    explicit ProgramRuntime(Machine& machine) : m(machine) {}
    Machine& m;
    std::map<std::pair<pc::Routine, pc::Entry>, pc::FarPtr> routine_addresses;
    pc::SignalHandler interrupt_disposition = nullptr;  // null: the default
    pc::FarPtr break_ignore_routine;                    // set on first use
    pc::FarPtr break_handler_routine;
    pc::File files[8];  // what fopen hands out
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
