// Bytes at a far address of the machine's memory as DOS moves them: the offset wraps within the
// segment, and a byte stored into the vector table is seen as a vector write.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "emu/memory.h"
#include "pc/pc.h"

namespace emu {

inline void copy_from_far(const Memory& mem, uint16_t seg, uint16_t off, uint8_t* to, size_t count) {
    for (size_t i = 0; i < count; ++i) to[i] = mem.read8(pc::linear(pc::far_ptr(seg, uint16_t(off + i))));
}

inline void copy_to_far(Memory& mem, uint16_t seg, uint16_t off, const uint8_t* from, size_t count) {
    for (size_t i = 0; i < count; ++i) mem.write8(pc::linear(pc::far_ptr(seg, uint16_t(off + i))), from[i]);
}

// The zero-ended text at seg:off, at most `most` characters.
inline std::string read_asciiz(const Memory& mem, uint16_t seg, uint16_t off, size_t most = 128) {
    std::string s;
    for (size_t i = 0; i < most; ++i) {
        const uint8_t c = mem.read8(pc::linear(pc::far_ptr(seg, uint16_t(off + i))));
        if (!c) break;
        s.push_back(char(c));
    }
    return s;
}

}  // namespace emu
