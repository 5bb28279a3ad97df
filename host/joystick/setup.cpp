/*
 * Decides what drives joystick A and puts its first state on the port. A moving script wins over
 * the mode; otherwise the chosen source is built, tried and, if usable, handed to the caller in
 * JoystickSetup. Auto gives up silently, while an explicit choice that fails sets error.
 */
#include "host/joystick/setup.h"

#include "host/joystick/controller.h"
#include "host/joystick/mouse.h"

namespace host {

JoystickSetup set_up_joystick(JoystickMode mode, bool script_moves, emu::Machine& m, Console& console) {
    JoystickSetup setup;
    // No source is returned here, so no live device can overwrite the script's moves.
    if (script_moves) {
        set_joystick(m, centred_joystick());
        return setup;
    }
    const bool real_time = m.settings().clock == emu::ClockMode::Real;
    switch (mode) {
        case JoystickMode::None:
            break;
        case JoystickMode::Auto:
        case JoystickMode::Controller: {
            if (!real_time) {
                if (mode == JoystickMode::Controller)
                    setup.error = "--joystick=controller needs --clock=real";
                break;
            }
            // "auto" takes a controller only if one is there now (below), so with none possible
            // it need not look.
            if (mode == JoystickMode::Auto && !controller_may_be_plugged_in()) break;
            // Until it is moved into setup.source the controller is local, so each break below
            // destroys it and shuts down what start() began.
            auto controller = std::make_unique<ControllerJoystick>();
            std::string why;
            if (!controller->start(why)) {
                if (mode == JoystickMode::Controller)
                    setup.error = "--joystick=controller: cannot look for game controllers: " + why;
                break;
            }
            // "auto" takes a controller only if one is there now; "controller" waits for one.
            if (mode == JoystickMode::Auto && !controller->connected()) break;
            // The port is filled before the first pump(); with no device yet, it shows a centred
            // stick.
            set_joystick(m, controller->state());
            setup.source = std::move(controller);
            break;
        }
        case JoystickMode::Mouse: {
            auto mouse = std::make_unique<MouseJoystick>(m);
            // The console gets a plain pointer, while ownership passes to setup.source below.
            if (!console.follow_mouse(mouse.get())) {
                setup.error = "--joystick=mouse needs the screen console";
                break;
            }
            setup.source = std::move(mouse);
            break;
        }
    }
    return setup;
}

}  // namespace host
