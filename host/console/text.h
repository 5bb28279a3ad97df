// The text consoles: the program's console output as it is written (every byte DOS sends to the
// console device), without the screen. "text" writes it as UTF-8: line feed, carriage return and
// backspace pass as the teletype's line control, BEL is dropped, and every other control code
// (ESC included) is written as its code page 437 glyph, so no control byte reaches the host
// terminal. "cp437" writes the exact bytes; when standard output is a terminal the control codes
// (and 80h-9Fh, which some terminals take as controls too) are still written as glyphs in UTF-8.
// "text" writes a status block the program redraws in place only when its text changes
// (RedrawFilter); "cp437" keeps every byte. With standard output not a terminal, what the program
// writes to the screen only (CON through another handle than its standard output, the echo of
// what it reads) goes to standard error in the same form.
#pragma once

#include <cstdint>
#include <string>

#include "host/console/console.h"
#include "host/console/redraw_filter.h"
#include "host/console/terminal_keys.h"

namespace host {

// Appends the host form of one console byte to `out`.
void append_console_byte(std::string& out, uint8_t byte, ConsoleMode mode, bool to_terminal);
// How many of the first `count` bytes are their own host form in text mode (printable ASCII and
// the line control), which a run hands on as they are.
size_t own_host_form_prefix(const uint8_t* bytes, size_t count);

class TextConsole : public Console {
  public:
    TextConsole(ConsoleMode mode, bool read_keys);
    ~TextConsole() override;
    void attach(emu::Machine& m) override;
    void pump(emu::Machine& m, emu::TimeNs max_wait_ns) override;
    void refresh(emu::Machine& m) override;
    void finish(emu::Machine& m) override;

  private:
    void write_out();
    // What the redraw filter let through (the program's bytes), in its host form onto pending_.
    void pass_filtered();
    ConsoleMode mode_;
    bool read_keys_;
    bool to_terminal_;
    bool raw_input_ = false;
    std::string pending_;
    std::string filtered_;  // the program's bytes the redraw filter lets through, before their host form
    RedrawFilter redraws_;
    TerminalKeyDecoder decoder_;
    int64_t last_refresh_wall_ns_ = 0;
};

}  // namespace host
