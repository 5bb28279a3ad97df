// What the 16-bit seam's files share: the machine code in start.S and the image's fixed places.
#pragma once

#include <cstdint>

#include "pc/pc.h"

extern "C" {
// start.S
void pc16_far_call(pc::Regs* regs, uint16_t off, uint16_t seg, uint16_t push_flags);
extern uint8_t pc16_slots[];
extern uint8_t pc16_int_stubs[];
void pc16_far_entry();
void pc16_interrupt_entry();
// srnd.ld
extern uint8_t PC16_DATA_BLOCK[];
}

namespace pc16 {

// A near address of the program's one segment as the 16-bit offset it is.
inline uint16_t near_offset(const void* p) {
    return uint16_t(reinterpret_cast<uintptr_t>(p));
}

inline uint16_t code_segment() {
    uint16_t cs;
    asm("movw %%cs, %0" : "=r"(cs));
    return cs;
}

}  // namespace pc16
