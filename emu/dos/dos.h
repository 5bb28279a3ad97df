// DOS as the program uses it, on top of the BIOS.
//   INT 20h      terminate (status 0)
//   INT 21h      02h character out, 06h direct console I/O, 08h read without echo, 09h $-string,
//                0Bh input status, 25h/35h set/get vector, 30h version, 3Dh open, 3Eh close,
//                3Fh read, 40h write, 48h/49h/4Ah memory blocks, 4Ch terminate, 4Dh return code
//   INT 22h-24h  terminate address, console break (the default ends the program), critical error
//   INT 29h      fast console output
//   INT 2Fh      multiplex: nobody answers (AL stays 0) until a resident program hooks it
// Console input goes through INT 16h and output through INT 29h, so a program that hooks them is
// obeyed. The console break (Ctrl-C typed, or Ctrl-Break seen through INT 1Bh) is checked by the
// console functions 01h-0Ch and by reads and writes on the console handles: DOS echoes "^C", calls
// INT 23h, and restarts the function if the handler returns.
// Memory is a real chain of memory control blocks from 1510:0000 up to the conventional memory
// size; on failure 48h sets carry, AX = 8 and BX = the largest free block in paragraphs.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "emu/machine.h"

namespace emu {

namespace dos_error {
constexpr uint16_t INVALID_FUNCTION = 1;
constexpr uint16_t FILE_NOT_FOUND = 2;
constexpr uint16_t TOO_MANY_FILES = 4;
constexpr uint16_t ACCESS_DENIED = 5;
constexpr uint16_t INVALID_HANDLE = 6;
constexpr uint16_t MCB_DESTROYED = 7;
constexpr uint16_t INSUFFICIENT_MEMORY = 8;
constexpr uint16_t INVALID_BLOCK = 9;
}  // namespace dos_error

class Dos {
  public:
    explicit Dos(Machine& m);
    ~Dos();

    // Sets up the PSP and the memory chain for a new program; called by Machine::run_program.
    void start_program();

    // Every byte written to the console device, in order (the host's text console listens here).
    // Hooks watch: they change nothing the program could see. The run hook is handed the bytes a
    // run at a time, before the screen shows any of them and after it shows every earlier one; a
    // run ends at a line feed at the latest. The byte hook is handed each byte before the screen
    // shows it (and, when set, every byte goes its way, which is slower).
    std::function<void(const uint8_t* bytes, size_t count)> on_console_run;
    std::function<void(uint8_t)> on_console_output;

    // Memory chain inspection, for tests and the host.
    uint16_t largest_free_paragraphs() const;
    uint16_t arena_end_segment() const { return arena_end_; }

    int last_return_code() const { return return_code_; }

  private:
    void int21(pc::Regs& r);
    void console_out(uint8_t ch);
    // The bytes at ds:dx, count of them, to the console (40h on a console handle).
    void console_write(uint16_t ds, uint16_t dx, uint16_t count);
    bool screen_unhooked() const;
    bool check_break();                // true: the break was taken and the function must restart
    int read_console_char(bool wait);  // -1: no key (only when !wait)
    void terminate(int status, bool by_break);
    void check_vectors_given_back();
    void allocate(pc::Regs& r);
    void release(pc::Regs& r);
    void resize(pc::Regs& r);
    void open_file(pc::Regs& r);
    void close_file(pc::Regs& r);
    void read_file(pc::Regs& r);
    void write_file(pc::Regs& r);
    std::string read_asciiz(uint16_t seg, uint16_t off) const;
    void fail(pc::Regs& r, uint16_t error);

    Machine& m_;
    pc::FarPtr fast_console_routine_;  // INT 29h's own routine
    uint16_t arena_end_ = 0;
    int pending_scan_ = -1;  // second byte of an extended key read with 08h
    int return_code_ = 0;
    static constexpr int MAX_FILES = 20;
    std::FILE* files_[MAX_FILES] = {};
};

}  // namespace emu
