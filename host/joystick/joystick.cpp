/*
 * Builds the resting stick from a default port, changing only its attachment and axes, and
 * forwards port states to the BIOS.
 */
#include "host/joystick/joystick.h"

namespace host {

emu::JoystickPort centred_joystick() {
    emu::JoystickPort port;
    port.attached = true;
    port.axes[0] = port.axes[1] = JOYSTICK_COUNT_CENTRE;
    return port;
}

void set_joystick(emu::Machine& m, const emu::JoystickPort& port) {
    m.bios().set_joystick(port);
}

}  // namespace host
