// The joystick of one run: a script that moves the joystick drives it; otherwise --joystick picks
// a live source (in real time only: the virtual clock takes no input but the script's).
#pragma once

#include <memory>
#include <string>

#include "host/console/console.h"
#include "host/joystick/joystick.h"

namespace host {

// Where joystick A's moves come from (a script with "joy" lines overrides it).
enum class JoystickMode { Auto, Controller, Mouse, None };

struct JoystickSetup {
    std::unique_ptr<JoystickSource> source;  // null: nothing to look at during the run
    std::string error;                       // non-empty: the run cannot start
};

// Puts the chosen stick (or an empty socket) on the machine's game port before the run.
// `script_moves`: the script has joy lines (the stick then rests centred until the first one).
JoystickSetup set_up_joystick(JoystickMode mode, bool script_moves, emu::Machine& m, Console& console);

}  // namespace host
