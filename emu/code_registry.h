// Far addresses of routines. On this machine code is host code: a routine of the BIOS, of DOS, of
// the resident driver or of the program is entered only through a far address registered for it.
// The vector table and every far pointer hold such addresses; reaching any other address is a fault.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>

#include "pc/pc.h"

namespace emu {

enum class Owner { Bios, Dos, Driver, Program };

// How a routine is entered, which decides how a processor core returns from it: a vector's routine
// returns with IRET (flags from the stack, carry and zero as the routine leaves them), a far-called
// routine (a driver entry) with RETF.
enum class EntryKind { Interrupt, FarCall };

struct RoutineEntry {
    Owner owner;
    std::string name;
    std::function<void(pc::Regs&)> body;
    EntryKind entry = EntryKind::Interrupt;
};

class CodeRegistry {
public:
    void clear() {
        by_linear_.clear();
        next_offset_.clear();
    }
    // Registers `body` at the next free address of `segment` (routines are 16 bytes apart).
    pc::FarPtr add(Owner owner, uint16_t segment, std::string name, std::function<void(pc::Regs&)> body,
                   EntryKind entry = EntryKind::Interrupt);
    const RoutineEntry* find(pc::FarPtr at) const;

private:
    std::unordered_map<uint32_t, RoutineEntry> by_linear_;
    std::unordered_map<uint16_t, uint16_t> next_offset_;
};

}  // namespace emu
