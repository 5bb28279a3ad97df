// DOS's open files. The system file table has an entry for each open file or device, shared by every
// handle that refers to it (45h, 46h, and a child's copies); each program's job file table, the 20
// bytes at PSP:18h, maps its handles to entries (FFh: closed), so the lowest free handle is the next
// one opened, and a handle closed and opened again is where standard output then goes.
//
// A program starts with handles 0 and 2 on CON, 3 on AUX, 4 on PRN, and handle 1 on a CON entry of
// its own: what is written through that entry is the program's standard output (the console stream
// the host passes on), what is written to CON otherwise goes to the screen only (a redirected run's
// standard error, in DOS's terms). Files live on drive C: (drive.h).
//   3Ch create, 3Dh open (AL: 0 read, 1 write, 2 both), 3Eh close, 3Fh read, 40h write (CX = 0:
//   the file ends there), 41h delete, 42h seek, 43h attributes, 44h device information (00h/01h,
//   06h/07h status, 08h removable), 45h/46h duplicate, 5Bh create new
// files.cpp keeps the tables, opens, closes and names; file_io.cpp is what goes through a handle.
#pragma once

#include <cstdint>
#include <string>

#include "emu/dos/console.h"
#include "emu/dos/drive.h"
#include "emu/machine.h"

namespace emu {

class DosFiles {
  public:
    DosFiles(Machine& m, DosConsole& console, DosDrive& drive);
    ~DosFiles();
    DosFiles(const DosFiles&) = delete;
    DosFiles& operator=(const DosFiles&) = delete;

    // The program whose handles the functions use.
    void set_program(uint16_t psp) { psp_ = psp; }
    // The first program's handles, as the shell leaves them.
    void open_standard_handles(uint16_t psp);
    // Exec: the child's handles are the parent's, each entry shared once more.
    void inherit(uint16_t parent_psp, uint16_t child_psp);
    // A program ends: its handles are closed (an entry closes when no handle is left on it).
    void close_program(uint16_t psp);

    void create(pc::Regs& r);  // 3Ch, and 5Bh with `must_be_new`
    void create_new(pc::Regs& r);
    void open(pc::Regs& r);
    void close(pc::Regs& r);
    void read(pc::Regs& r);
    void write(pc::Regs& r);
    void remove(pc::Regs& r);
    void seek(pc::Regs& r);
    void attributes(pc::Regs& r);
    void device_control(pc::Regs& r);
    void duplicate(pc::Regs& r);
    void force_duplicate(pc::Regs& r);

    enum class Kind : uint8_t { Free, Con, Aux, Prn, Nul, File };
    // What handle `handle` of the current program is on (Free for a closed or bad handle), and
    // whether it is the console stream.
    Kind kind_of(uint16_t handle) const;
    // `count` bytes at seg:off through `handle` (the console functions write standard output
    // this way); AX as 40h leaves it, or the error.
    uint16_t write_handle(uint16_t handle, uint16_t seg, uint16_t off, uint16_t count, uint16_t& error);
    // One byte through `handle` (standard input that is a file); false at its end or on an error.
    bool read_byte(uint16_t handle, uint8_t& byte);

  private:
    struct OpenFile {
        Kind kind = Kind::Free;
        int refs = 0;
        int fd = -1;
        uint8_t access = 2;   // 0 read, 1 write, 2 both
        bool stream = false;  // the console stream (the first program's standard output)
        bool written = false;
        bool raw = false;  // CON: binary mode (44h 01h), no line editing and no echo
    };
    static constexpr int ENTRIES = 40;

    uint32_t handle_at(uint16_t psp, uint16_t handle) const;
    // The entry handle `handle` of the current program is on; -1 if none.
    int entry_of(uint16_t handle) const;
    // The lowest closed handle of the current program; -1 if none is.
    int free_handle() const;
    int free_entry() const;
    // A new entry for a device name (CON, AUX, PRN, NUL and their like), or -1 if `name` is none.
    int open_device(const std::string& name);
    void release(int entry);
    // Opens `name` (open or create); AX = the handle, or the error.
    void open_file(pc::Regs& r, int flags, uint8_t access);
    // A new entry for the file `name` on drive C:, opened as open_file() asks; -1 with the DOS
    // error in `error`.
    int open_on_drive(const std::string& name, int flags, uint8_t access, uint16_t& error);

    Machine& m_;
    DosConsole& console_;
    DosDrive& drive_;
    uint16_t psp_ = 0;
    OpenFile entries_[ENTRIES];
};

}  // namespace emu
