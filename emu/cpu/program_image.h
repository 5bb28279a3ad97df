// A DOS program file loaded as DOS's EXEC loads it, at the machine's PSP (0D00:0000):
//   .COM   the whole file at PSP:0100, CS = DS = ES = SS = the PSP, SP = FFFEh with a 0 word there
//          (a RET goes to PSP:0000, which holds INT 20h)
//   .EXE   by its "MZ" header: the load module from PSP+10h, its relocations added to, CS:IP and
//          SS:SP from the header relative to the load module, DS = ES = the PSP
// The program is given all of conventional memory, as DOS gives a program its largest block; the
// command tail at PSP:0080 is a length byte, a space and the arguments separated by spaces, then CR.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "emu/cpu/cpu.h"

namespace emu {

struct ProgramImage {
    bool exe = false;
    std::vector<uint8_t> module;        // what goes into memory
    std::vector<uint32_t> relocations;  // EXE: offsets (segment * 16 + offset) of words in the module
    uint16_t cs = 0, ip = 0x0100, ss = 0, sp = 0xFFFE;  // EXE: relative to the load module
    uint16_t min_extra_paragraphs = 0;                  // EXE: the memory it needs beyond the module
};

// Reads `file` (an MZ header makes it an EXE, whatever the name); false with `error` when it is not
// a program DOS would load.
bool parse_program(const std::vector<uint8_t>& file, ProgramImage& image, std::string& error);

// The command tail DOS would build from `args`; false with `error` when DOS cannot carry them (a
// blank inside an argument, more than 126 characters).
bool command_tail(const std::vector<std::string>& args, std::string& tail, std::string& error);

// Puts the image and the command tail into the machine after DOS has set up the PSP
// (Machine::run_program), gives the program all free memory, and says where it starts.
CpuStart load_program(Machine& m, const ProgramImage& image, const std::string& tail);

// What DOS's Exec does with an image once it has its block: the bytes the image needs from its PSP
// on, and the load module copied to psp:0100 (an EXE relocated to it) in a block of
// `block_paragraphs` from the PSP on, with where it starts.
size_t program_bytes_needed(const ProgramImage& image);
CpuStart place_program(Memory& memory, const ProgramImage& image, uint16_t psp, uint16_t block_paragraphs);

}  // namespace emu
