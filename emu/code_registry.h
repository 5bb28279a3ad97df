// Far addresses of routines. On this machine code is host code: a routine of the BIOS, of DOS, of
// the resident driver or of the program is entered only through a far address registered for it.
// The vector table and every far pointer hold such addresses; reaching any other address is a fault.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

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
    CodeRegistry() : by_paragraph_(static_cast<uint16_t*>(std::calloc(PARAGRAPHS, sizeof(uint16_t)))) {
        if (!by_paragraph_) throw std::bad_alloc();
    }
    void clear() {
        std::fill(by_paragraph_.get(), by_paragraph_.get() + PARAGRAPHS, uint16_t(0));
        entries_.clear();
        next_offset_.clear();
    }
    // Registers `body` at the next free address of `segment` (routines are 16 bytes apart).
    pc::FarPtr add(Owner owner, uint16_t segment, std::string name, std::function<void(pc::Regs&)> body,
                   EntryKind entry = EntryKind::Interrupt);
    // The routine at `at`, or null. Entries stay where they are while routines are added.
    const RoutineEntry* find(pc::FarPtr at) const {
        const uint32_t a = pc::linear(at);
        if (a % 16 != 0) return nullptr;  // every routine starts a paragraph
        const uint16_t n = by_paragraph_[a / 16];
        return n ? entries_[n - 1].get() : nullptr;
    }

  private:
    static constexpr size_t PARAGRAPHS = 0x10000;  // 1 MiB of 16-byte paragraphs
    struct Free {
        void operator()(uint16_t* p) const { std::free(p); }
    };
    // Entry number + 1 of the routine at each paragraph; 0: none. Zeroed by calloc, as the machine's
    // memory is (emu/memory.h): only the few pages with routines in them are ever faulted in, where
    // a vector's fill wrote all 128 KiB.
    std::unique_ptr<uint16_t[], Free> by_paragraph_;
    std::vector<std::unique_ptr<RoutineEntry>>
        entries_;  // each where it was made, for as long as the registry
    std::unordered_map<uint16_t, uint16_t> next_offset_;
};

}  // namespace emu
