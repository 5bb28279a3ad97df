// DOS 5 as a program uses it, on top of the BIOS (DOSBox 0.74 is the peer it is held to; where it
// and MS-DOS differ, docs/dos.md says which one this follows).
//   INT 20h      terminate (status 0)
//   INT 21h      00h terminate; 01h-0Ch characters (standard_io.h); 0Eh/19h drive (C: only);
//                1Ah/2Fh disk transfer address; 25h/35h vectors; 2Ah/2Ch date and time; 30h version
//                (5.00); 31h stay resident; 33h break flag; 39h-3Bh, 47h folders; 3Ch-46h, 5Bh
//                files and handles (files.h); 48h-4Ah memory (memory_arena.h); 4Bh exec; 4Ch
//                terminate; 4Dh the child's return code; 50h/51h/62h the current PSP. Any other
//                function returns AL = 0 and leaves the flags alone, as DOSBox does.
//   INT 22h-24h  terminate address, console break (the default ends the program), critical error
//   INT 28h      idle;  INT 29h fast console output;  INT 2Fh multiplex: nobody answers (AL stays 0)
// This is the kernel that holds the parts: the vectors, each program's PSP, its start and end
// (dos.cpp); INT 21h's table of services (services.cpp), drive C:'s folders (folders.cpp), the date
// and time (date_time.cpp), Exec (exec.cpp).
#pragma once

#include <cstdint>
#include <string>

#include "emu/dos/console.h"
#include "emu/dos/drive.h"
#include "emu/dos/errors.h"
#include "emu/dos/files.h"
#include "emu/dos/memory_arena.h"
#include "emu/dos/standard_io.h"
#include "emu/machine.h"

namespace emu {

class Dos {
  public:
    explicit Dos(Machine& m);

    // Sets up the PSP, the handles and the memory chain for a new program; called by
    // Machine::run_program.
    void start_program();
    // The program's file name as DOS shows it after the environment (C:\NAME.COM).
    void set_program_name(const std::string& name) { program_name_ = name; }

    DosConsole& console() { return console_; }
    const MemoryArena& memory_arena() const { return arena_; }
    const DosDrive& drive() const { return drive_; }
    int last_return_code() const { return return_code_ & 0xFF; }
    uint16_t current_psp() const { return psp_; }

  private:
    // How a program run by Exec ends: thrown from its termination to the Exec that ran it.
    struct ChildEnded {};

    // One INT 21h function, by its number in AH (services.cpp).
    using Service = void (*)(Dos&, pc::Regs&);
    struct ServiceEntry {
        uint8_t function;
        Service service;
    };
    static const ServiceEntry SERVICES[];
    void int21(pc::Regs& r);

    // The kernel's own functions (services.cpp).
    void get_vector(pc::Regs& r);  // 35h
    void version(pc::Regs& r);     // 30h
    void break_flag(pc::Regs& r);  // 33h
    void set_psp(pc::Regs& r);     // 50h
    // Drive C: and its folders (folders.cpp).
    void current_folder(pc::Regs& r);  // 47h
    void make_folder(pc::Regs& r);     // 39h
    void remove_folder(pc::Regs& r);   // 3Ah
    void change_folder(pc::Regs& r);   // 3Bh
    // The date and the time of day (date_time.cpp).
    void date(pc::Regs& r);      // 2Ah
    void time(pc::Regs& r);      // 2Ch
    void set_time(pc::Regs& r);  // 2Dh
    // A program (exec.cpp, dos.cpp).
    void exec(pc::Regs& r);
    void stay_resident(pc::Regs& r);
    // How a program ends, by DOS's termination type.
    static constexpr uint8_t NORMAL_END = 0, BREAK_END = 1, RESIDENT_END = 3;
    void terminate(uint8_t status, uint8_t type);
    void check_vectors_given_back();
    // A PSP at `psp` for a program whose block ends at `memory_top`, run by `parent`.
    void build_psp(uint16_t psp, uint16_t memory_top, uint16_t parent, uint16_t environment);
    // The environment block DOS hands a program: its variables, then the program's name.
    void write_environment(uint16_t segment, const std::string& name);

    Machine& m_;
    DosDrive drive_;
    DosConsole console_;
    MemoryArena arena_;
    DosFiles files_;
    StandardIo standard_io_;
    uint16_t psp_ = 0;               // the running program's
    pc::FarPtr transfer_address_{};  // 1Ah/2Fh
    bool break_checking_ = false;    // 33h: what DOS's break flag says (the check itself is always made)
    int return_code_ = 0;            // the last child's: status, and the type in the high byte
    int nesting_ = 0;                // programs run by Exec, one inside the other
    std::string program_name_ = "PROGRAM.COM";
};

}  // namespace emu
