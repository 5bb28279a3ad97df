// The mouse over the emulated screen as joystick A: the pointer's place over the 80x25 screen is the
// stick's position and any mouse button held is fire button 1 (switch A1).
//
// Mapping: column 0 (left edge) gives x = JOYSTICK_COUNT_LOW, column 79 (right edge) gives
// JOYSTICK_COUNT_HIGH, linearly between (columns 39 and 40, either side of the middle, give 202 and 206); row
// 0 (top) gives y = JOYSTICK_COUNT_LOW, row 24 (bottom) JOYSTICK_COUNT_HIGH, row 12 the centre 204. A pointer
// off the screen (over the side panel, or below it) counts as on its nearest edge. Until the mouse first
// moves the stick rests centred.
#pragma once

#include <cstdint>

#include "host/console/console.h"
#include "host/joystick/joystick.h"

namespace host {

uint16_t count_from_column(int col);
uint16_t count_from_row(int row);

class MouseJoystick : public MouseListener, public JoystickSource {
  public:
    explicit MouseJoystick(emu::Machine& m);
    void mouse_moved(int col, int row) override;
    void mouse_button(bool down) override;
    // The console delivers the mouse as it reads the keyboard; nothing else to look at.
    void pump(emu::Machine&) override {}

  private:
    emu::Machine& m_;
    emu::JoystickPort port_;
};

}  // namespace host
