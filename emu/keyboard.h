// The keyboard and its 8042 controller, as far as the BIOS uses them:
//   60h  read: the scan code of the key in the output buffer
//   64h  read: status, bit 0 = output buffer full
// A key press loads its make code into the output buffer and raises IRQ 1; the next queued key is
// loaded a little after the BIOS has read the previous one. The keyboard hands the BIOS the
// translated keystroke with the scan code (shift states are not modelled: the host already knows
// which character a key stands for). Keys pressed faster than they are taken wait in the
// keyboard's own buffer, which holds QUEUE_KEYS of them, as a PC's keyboard buffer does: a key
// pressed while it is full is dropped (on a PC, with a beep), so a key pressed later never waits
// behind more than that many.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>

#include "emu/scheduler.h"

namespace emu {

class Machine;

// A keystroke as the BIOS stores it: scan code in the high byte, character in the low byte.
struct Keystroke {
    uint16_t bios_key;
    bool ctrl_break = false;  // Ctrl-Break: the BIOS calls INT 1Bh instead of storing a key
};

class Keyboard {
  public:
    static constexpr size_t QUEUE_KEYS = 15;

    explicit Keyboard(Machine& m);
    // False when the buffer is full and the key is dropped.
    bool press(Keystroke key);
    // What the BIOS's INT 09h handler takes after reading port 60h.
    Keystroke current() const { return current_; }
    bool output_full() const { return full_; }
    size_t queued() const { return queue_.size(); }
    // Keys still on their way to the BIOS.
    bool busy() const { return full_ || !queue_.empty(); }
    // Told of every key as it is pressed and kept, whoever pressed it (the script, the terminal).
    std::function<void(const Keystroke&)> on_press;

  private:
    void load_next();
    Machine& m_;
    Timer loader_;
    std::deque<Keystroke> queue_;
    Keystroke current_{0};
    bool full_ = false;
};

}  // namespace emu
