#include "host/joystick/joystick.h"

#include <algorithm>


namespace host {

emu::JoystickPort centred_joystick() {
    emu::JoystickPort port;
    port.attached = true;
    port.axes[0] = port.axes[1] = JOYSTICK_COUNT_CENTRE;
    return port;
}

void set_joystick(emu::Machine& m, const emu::JoystickPort& port) {
    emu::JoystickPort& now = m.bios().joystick;
    const bool same = now.attached == port.attached && now.switches_pressed == port.switches_pressed &&
                      std::equal(std::begin(now.axes), std::end(now.axes), std::begin(port.axes));
    if (same) return;
    now = port;
    m.note_event();
}

}  // namespace host
