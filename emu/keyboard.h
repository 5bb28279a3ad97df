// The keyboard and its 8042 controller, as far as the BIOS uses them:
//   60h  read: the scan code of the key in the output buffer
//   64h  read: status, bit 0 = output buffer full
// A key press loads its make code into the output buffer and raises IRQ 1; the next queued key is
// loaded a little after the BIOS has read the previous one. The keyboard hands the BIOS the
// translated keystroke with the scan code (shift states are not modelled: the host already knows
// which character a key stands for).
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
    explicit Keyboard(Machine& m);
    void press(Keystroke key);
    // What the BIOS's INT 09h handler takes after reading port 60h.
    Keystroke current() const { return current_; }
    bool output_full() const { return full_; }
    size_t queued() const { return queue_.size(); }
    // Keys still on their way to the BIOS.
    bool busy() const { return full_ || !queue_.empty(); }
    // Told of every key as it is pressed, whoever pressed it (the script, the terminal).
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
