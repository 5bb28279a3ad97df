// DOS's console device: output through INT 29h (and so the BIOS teletype), input through INT 16h,
// so that a program that hooks them is obeyed; and the console break. The break (Ctrl-C typed, or
// Ctrl-Break seen through INT 1Bh) is checked by the console functions and by reads and writes on
// the console handles: DOS echoes "^C", calls INT 23h, and restarts the function if the handler
// returns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "emu/machine.h"

namespace emu {

class DosConsole {
  public:
    explicit DosConsole(Machine& m) : m_(m) {}

    // Every byte written to the console device, in order (the host's text console listens here).
    // Hooks watch: they change nothing the program could see. The run hook is handed the bytes a
    // run at a time, before the screen shows any of them and after it shows every earlier one; a
    // run ends at a line feed at the latest. The byte hook is handed each byte before the screen
    // shows it (and, when set, every byte goes its way, which is slower).
    std::function<void(const uint8_t* bytes, size_t count)> on_console_run;
    std::function<void(uint8_t)> on_console_output;

    // INT 29h's own routine, which output may skip while the vector still holds it.
    void set_fast_output_routine(pc::FarPtr routine) { fast_output_routine_ = routine; }
    // A new program: no half-read extended key.
    void reset() { pending_scan_ = -1; }

    void out(uint8_t ch);
    // The bytes at ds:dx, count of them (40h on a console handle).
    void write(uint16_t ds, uint16_t dx, uint16_t count);
    // True: the break was taken and the function must restart.
    bool check_break();
    // A character of console input; -1: no key (only when !wait).
    int read_char(bool wait);

    // The console functions of INT 21h.
    void put_char(pc::Regs& r);      // 02h
    void direct_io(pc::Regs& r);     // 06h
    void read_no_echo(pc::Regs& r);  // 08h
    void write_string(pc::Regs& r);  // 09h
    void input_status(pc::Regs& r);  // 0Bh

  private:
    bool screen_unhooked() const;
    void break_check_loop() {
        while (check_break()) {
        }
    }

    Machine& m_;
    pc::FarPtr fast_output_routine_;
    int pending_scan_ = -1;  // second byte of an extended key read with 08h
};

}  // namespace emu
