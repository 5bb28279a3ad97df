// Joystick A of the emulated game port, as the host drives it. Every source (a host game
// controller, the mouse over the screen, the script's "joy" lines) writes the BIOS's view of the
// port and notes an event when it changes, so an idle program wakes for it.
//
// The resistive counts follow an analogue PC stick's: they grow linearly with the deflection, from
// JOYSTICK_COUNT_LOW (full left or up) through JOYSTICK_COUNT_CENTRE at rest to JOYSTICK_COUNT_HIGH
// (full right or down). The top of the range lies well past 255, as on a real stick, so the
// calibration in the bottom right corner scales it to just below 256, and the rest position then
// lands on the vertical centre the calibration computes (half the corner's scaled position).
#pragma once

#include <cstdint>

#include "emu/bios/bios.h"
#include "emu/machine.h"

namespace host {

constexpr uint16_t JOYSTICK_COUNT_LOW = 8;
constexpr uint16_t JOYSTICK_COUNT_CENTRE = 204;
constexpr uint16_t JOYSTICK_COUNT_HIGH = 400;

// A stick plugged into socket A, at rest, no switch held; socket B empty.
emu::JoystickPort centred_joystick();

// Puts `port` on the machine's game port; an event when the program could see a difference.
void set_joystick(emu::Machine& m, const emu::JoystickPort& port);

// A live source of joystick input, looked at whenever the host looks at its keyboard.
class JoystickSource {
  public:
    virtual ~JoystickSource() = default;
    virtual void pump(emu::Machine& m) = 0;
};

}  // namespace host
