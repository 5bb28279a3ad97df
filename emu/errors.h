// How a run ends other than by the program's own exit: thrown through the program's frames to the
// run loop (the program itself uses no exceptions and holds no resources that need unwinding).
#pragma once

#include <stdexcept>
#include <string>

namespace emu {

// The program terminated through DOS (function 4Ch, or a console break).
struct ProgramTerminated {
    int status;
    bool by_break;
};

// The machine cannot go on: control reached an address with no routine, a wait that can never end,
// a broken hardware rule. The run ends with status 125.
struct MachineFault : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The fault of a program that waits for input in virtual time when none can come any more: the
// host can say what would give it some.
struct InputNeverComes : MachineFault {
    using MachineFault::MachineFault;
};

// The machine-time limit of the run was reached (status 124).
struct RunTimeout : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The person at the host asked to leave (host quit key, a terminating signal).
struct HostQuit {
    int status;
};

}  // namespace emu
