// DOS's file handles: 0-4 the standard devices (the console for 0-2), 5 and up the files opened
// with 3Dh (3Eh close, 3Fh read, 40h write). This machine's disk is read-only: a file is a
// regular file of the host, opened for reading.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "emu/dos/console.h"
#include "emu/machine.h"

namespace emu {

class DosFiles {
  public:
    DosFiles(Machine& m, DosConsole& console) : m_(m), console_(console) {}
    ~DosFiles() { close_all(); }
    DosFiles(const DosFiles&) = delete;
    DosFiles& operator=(const DosFiles&) = delete;

    void open(pc::Regs& r);   // 3Dh
    void close(pc::Regs& r);  // 3Eh
    void read(pc::Regs& r);   // 3Fh
    void write(pc::Regs& r);  // 40h
    // What DOS does when the program ends.
    void close_all();

  private:
    std::string read_asciiz(uint16_t seg, uint16_t off) const;

    Machine& m_;
    DosConsole& console_;
    static constexpr int MAX_FILES = 20;
    std::FILE* files_[MAX_FILES] = {};
};

}  // namespace emu
