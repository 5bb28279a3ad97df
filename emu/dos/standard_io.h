// INT 21h's character functions, which read the program's standard input (handle 0) and write its
// standard output (handle 1), wherever those handles now lead:
//   01h read with echo (to the screen), 02h write DL (AL = DL), 06h direct I/O (DL = FFh: a key if
//   one waits, ZF set if none), 07h read raw, 08h read, 09h the $-ended string at DS:DX, 0Ah read a
//   line into the buffer at DS:DX (echoed to standard output), 0Bh input status, 0Ch type-ahead
//   thrown away, then function AL
#pragma once

#include "emu/dos/console.h"
#include "emu/dos/files.h"
#include "emu/machine.h"

namespace emu {

class StandardIo {
  public:
    StandardIo(Machine& m, DosConsole& console, DosFiles& files) : m_(m), console_(console), files_(files) {}

    void read_with_echo(pc::Regs& r);
    void put_char(pc::Regs& r);
    void direct_io(pc::Regs& r);
    void read_raw(pc::Regs& r);
    void read_no_echo(pc::Regs& r);
    void write_string(pc::Regs& r);
    void read_line(pc::Regs& r);
    void input_status(pc::Regs& r);
    void flush_then(pc::Regs& r);

  private:
    // A character of standard input: the keyboard while handle 0 is CON, else its file's next byte.
    int input(bool wait, bool check_break);
    // A character through handle 1.
    void output(uint8_t ch);

    Machine& m_;
    DosConsole& console_;
    DosFiles& files_;
};

}  // namespace emu
