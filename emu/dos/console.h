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

    // Where bytes written to CON go: through the program's standard output (the console stream),
    // or to the screen only (CON written through another handle, and what DOS echoes of the keys
    // read through CON: a redirected run's standard error and echo, in DOS's terms).
    enum class Sink { Stream, Screen };

    // Every byte written to the console device, in order (the host's text console listens here).
    // Hooks watch: they change nothing the program could see. The run hook is handed the bytes a
    // run at a time, before the screen shows any of them and after it shows every earlier one; a
    // run ends at a line feed at the latest. The byte hook is handed each byte before the screen
    // shows it (and, when set, every byte goes its way, which is slower). With the screen hook set,
    // the bytes that go to the screen only are handed to it instead of the other two.
    std::function<void(const uint8_t* bytes, size_t count)> on_console_run;
    std::function<void(uint8_t)> on_console_output;
    std::function<void(const uint8_t* bytes, size_t count)> on_screen_run;

    // INT 29h's own routine, which output may skip while the vector still holds it.
    void set_fast_output_routine(pc::FarPtr routine) { fast_output_routine_ = routine; }
    // A new program: no half-read extended key, no line half read.
    void reset() {
        pending_scan_ = -1;
        line_.clear();
        line_at_ = 0;
    }

    void out(uint8_t ch, Sink sink = Sink::Stream);
    // The bytes at ds:dx, count of them (40h on a console handle).
    void write(uint16_t ds, uint16_t dx, uint16_t count, Sink sink = Sink::Stream);
    // True: the break was taken and the function must restart.
    bool check_break();
    void break_check_loop() {
        while (check_break()) {
        }
    }
    // A character of console input, with the break checked (or not); -1: no key (only when !wait).
    int read_char(bool wait, bool check = true);
    // Whether a key is waiting (the break checked first).
    bool key_waiting();
    // Throws away the keys typed ahead (0Ch).
    void flush_input();
    // 3Fh on CON, `count` bytes into ds:dx: cooked, a line edited and echoed to the screen, ended by
    // Enter, "\r\n" at its end, and handed out over as many reads as it takes; raw, the keys as
    // typed, without echo. Returns how many were read.
    uint16_t read(uint16_t ds, uint16_t dx, uint16_t count, bool raw);
    // A line edited from the keyboard, at most `most` characters before the Enter, each echoed by
    // `echo` (backspace takes one back: "\b \b"); the Enter is echoed as CR.
    std::string edit_line(size_t most, const std::function<void(uint8_t)>& echo);

  private:
    bool screen_unhooked() const;
    // The hooks told of bytes about to be drawn.
    void tell(const uint8_t* bytes, size_t count, Sink sink);

    Machine& m_;
    pc::FarPtr fast_output_routine_;
    int pending_scan_ = -1;  // second byte of an extended key read with 08h
    std::string line_;       // what a cooked read of CON has read and not yet handed out
    size_t line_at_ = 0;
};

}  // namespace emu
