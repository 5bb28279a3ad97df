// INT 15h function 84h, the AT BIOS's joystick support, over the game adapter at port 201h:
//   DX = 0  switches: AL bits 4-7 = A1, A2, B1, B2 as the port reads them, 0 = pressed
//   DX = 1  resistive inputs: AX = A x, BX = A y, CX = B x, DX = B y
//   CF clear when a game adapter is installed (equipment bit 12), set when not; another DX: CF set,
//   AH = 86h, as for any function this BIOS lacks.
//
// The BIOS fires the port's one-shots and times how long each input stays high. With no stick
// plugged in, each input is an open circuit: its one-shot never ends, the BIOS gives up and returns
// a count of 0; the switch inputs float high, which reads as "not pressed" (AL = F0h). Without an
// adapter the bus floats high too, so the readings are the same and only CF tells: a program that
// ignores CF sees an empty socket either way, and waits for a button that never comes.
#include <algorithm>

#include "emu/bios/bios.h"

namespace emu {

namespace {

constexpr uint8_t SWITCHES_RELEASED = 0xF0;

// What the program could tell apart between two reads; the event count does the rest.
uint64_t poll_answer(const JoystickPort& j) {
    if (!j.attached) return 0;
    const uint64_t stick_b = uint64_t(j.axes[2] ^ (j.axes[3] << 3)) & 0x7FFF;
    return (uint64_t(1) << 63) | (stick_b << 36) | (uint64_t(j.switches_pressed & 0x0F) << 32) |
           (uint64_t(j.axes[0]) << 16) | j.axes[1];
}

}  // namespace

void Bios::set_joystick(const JoystickPort& port) {
    const bool same = joystick.attached == port.attached &&
                      joystick.switches_pressed == port.switches_pressed &&
                      std::equal(std::begin(joystick.axes), std::end(joystick.axes), std::begin(port.axes));
    if (same) return;
    joystick = port;
    m_.note_event();
    if (on_joystick_change) on_joystick_change(joystick);
}

void Bios::joystick_service(pc::Regs& r) {
    const JoystickPort& j = joystick;
    const bool adapter = m_.memory.read16(bda::EQUIPMENT) & EQUIPMENT_GAME_ADAPTER;
    const bool plugged = adapter && j.attached;
    const uint16_t function = r.dx;
    ++joystick_reads;
    if (function > 1) {
        r.ax = uint16_t((r.ax & 0x00FF) | 0x8600);
        r.flags |= pc::FLAG_CARRY;
        return;
    }
    if (function == 0) {
        const uint8_t pressed = plugged ? uint8_t(j.switches_pressed & 0x0F) : 0;
        r.ax = uint16_t((r.ax & 0xFF00) | uint8_t(SWITCHES_RELEASED & ~(pressed << 4)));
    } else {
        r.ax = plugged ? j.axes[0] : 0;
        r.bx = plugged ? j.axes[1] : 0;
        r.cx = plugged ? j.axes[2] : 0;
        r.dx = plugged ? j.axes[3] : 0;
    }
    if (adapter)
        r.flags &= uint16_t(~pc::FLAG_CARRY);
    else
        r.flags |= pc::FLAG_CARRY;
    // A program that reads the stick in a loop is waiting for the person holding it. The two
    // functions are told apart, so that reading the inputs and then the switches is not a wait.
    m_.poll(function == 0 ? poll_id::JOYSTICK_SWITCHES : poll_id::JOYSTICK, plugged ? poll_answer(j) : 0,
            PollKind::Input);
}

}  // namespace emu
