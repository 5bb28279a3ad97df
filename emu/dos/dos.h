// DOS as the program uses it, on top of the BIOS.
//   INT 20h      terminate (status 0)
//   INT 21h      02h character out, 06h direct console I/O, 08h read without echo, 09h $-string,
//                0Bh input status, 25h/35h set/get vector, 30h version, 3Dh open, 3Eh close,
//                3Fh read, 40h write, 48h/49h/4Ah memory blocks, 4Ch terminate, 4Dh return code
//   INT 22h-24h  terminate address, console break (the default ends the program), critical error
//   INT 29h      fast console output
//   INT 2Fh      multiplex: nobody answers (AL stays 0) until a resident program hooks it
// The console is console.h, the memory blocks memory_arena.h, the file handles files.h; this is the
// kernel that holds them: the vectors, the function dispatcher, a program's start and end.
#pragma once

#include <cstdint>

#include "emu/dos/console.h"
#include "emu/dos/errors.h"
#include "emu/dos/files.h"
#include "emu/dos/memory_arena.h"
#include "emu/machine.h"

namespace emu {

class Dos {
  public:
    explicit Dos(Machine& m);

    // Sets up the PSP and the memory chain for a new program; called by Machine::run_program.
    void start_program();

    DosConsole& console() { return console_; }
    const MemoryArena& memory_arena() const { return arena_; }
    int last_return_code() const { return return_code_; }

  private:
    void int21(pc::Regs& r);
    void terminate(int status, bool by_break);
    void check_vectors_given_back();

    Machine& m_;
    DosConsole console_;
    MemoryArena arena_;
    DosFiles files_;
    int return_code_ = 0;
};

}  // namespace emu
