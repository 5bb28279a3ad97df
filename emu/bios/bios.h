// The AT BIOS as the program and DOS use it. At power-on it sets the vectors (those of its range
// it has nothing for to an IRET; 60h-67h and 78h-FFh, left to programs, to 0000:0000), initialises the 8259
// pair (master vectors 08h-0Fh, slave 70h-77h, slave on IR2; IRQ 0, 1, 2 and 9 unmasked) and the BIOS data
// area, and clears the 80x25 colour text screen.
//   INT 08h  IRQ 0: tick count at 0040:006C, midnight flag, INT 1Ch, EOI
//   INT 09h  IRQ 1: keystroke into the buffer at 0040:001E; Ctrl-Break flushes it, stores 0000h,
//            sets bit 7 of 0040:0071 and calls INT 1Bh
//   INT 0Ah-0Fh, 70h-77h  other lines: the AT's "unexpected interrupt" handler (records the
//            in-service bits at 0040:006B, masks the line, sends EOI); INT 71h (IRQ 9, the bus's
//            IRQ 2) sends EOI to the slave and calls INT 0Ah, whose owner ends it at the master
//   INT 10h  video (video.h)
//   INT 11h/12h  equipment word, memory size
//   INT 15h  system services: 84h joystick (joystick_service.cpp); other functions CF set, AH=86h
//   INT 16h  keyboard: 00h/10h read, 01h/11h status (ZF), 02h shift flags, 05h store a keystroke
//   INT 1Ah  time of day: 00h read the tick count (CX:DX, AL = midnight), 01h set it
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "emu/bios/bios_data.h"
#include "emu/bios/video.h"
#include "emu/machine.h"

namespace emu {

// The game adapter's sockets as INT 15h function 84h measures them. `axes` are the counts the BIOS
// returns for the four resistive inputs; `switches_pressed` has a set bit for each switch held. With
// nothing attached the inputs read as absent whatever the fields hold (counts 0, no switch held).
// Sources that drive joystick A only leave B's axes at 0, which is how an absent stick reads.
struct JoystickPort {
    bool attached = false;
    uint16_t axes[4] = {0, 0, 0, 0};  // A x, A y, B x, B y
    uint8_t switches_pressed = 0;     // bit 0..3: A1, A2, B1, B2
};

class Bios {
  public:
    explicit Bios(Machine& m);

    // The video BIOS and its text screen.
    VideoBios& video() { return video_; }
    const VideoBios& video() const { return video_; }
    // INT 16h's own routine and its body, for firmware that has seen the vector still holds it.
    pc::FarPtr keyboard_routine() const { return keyboard_routine_; }
    void keyboard_service(pc::Regs& r);
    uint32_t tick_count() const;

    // The game port, read by INT 15h function 84h. The host and the script move it with
    // set_joystick(), which wakes an idle program and tells on_joystick_change.
    JoystickPort joystick;
    void set_joystick(const JoystickPort& port);
    std::function<void(const JoystickPort&)> on_joystick_change;
    // How often the program has read the joystick (INT 15h function 84h), for the host's account of
    // what the program is doing.
    uint64_t joystick_reads = 0;

    // Keyboard buffer helpers shared with DOS.
    bool key_waiting() const;
    uint16_t peek_key() const;
    uint16_t take_key();
    void flush_keys();

  private:
    void install_vectors();
    void init_pics();
    void init_data_area();
    void time_service(pc::Regs& r);
    void system_service(pc::Regs& r);
    void joystick_service(pc::Regs& r);
    void irq0();
    void irq1();
    void unexpected(int irq);
    bool store_key(uint16_t key);

    Machine& m_;
    VideoBios video_;
    pc::FarPtr keyboard_routine_;
};

}  // namespace emu
