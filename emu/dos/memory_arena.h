// DOS's memory: a chain of memory control blocks from the program's block up to the conventional
// memory size (48h allocate, 49h free, 4Ah resize). Each block is preceded by its control block
// ('M', or 'Z' for the last; the owner's PSP, 0 when free; the size in paragraphs), in the
// machine's memory, so a program that overwrites one meets what it would meet on DOS. On failure
// 48h sets carry, AX = 8 and BX = the largest free block in paragraphs.
#pragma once

#include <cstdint>

#include "emu/memory.h"
#include "emu/memory_map.h"
#include "pc/pc.h"

namespace emu {

class MemoryArena {
  public:
    MemoryArena(Memory& memory, uint16_t end_segment) : memory_(memory), end_(end_segment) {}

    // The program's block (PSP and image, up to `arena_segment`) owned by `psp`; the rest one free block.
    void start(uint16_t psp, uint16_t arena_segment);

    void allocate(pc::Regs& r);
    void release(pc::Regs& r);
    void resize(pc::Regs& r);

    // Who owns what 48h hands out from now on (the running program's PSP).
    void set_owner(uint16_t psp) { owner_ = psp; }
    // The largest free block, given to `owner` whole (Exec's program block); 0 when none is free.
    uint16_t take_largest(uint16_t owner, uint16_t& paragraphs);
    // A block of exactly `paragraphs` for `owner`; 0 when none is that large.
    uint16_t take(uint16_t owner, uint16_t paragraphs);
    // Gives the block at `segment` another owner.
    void give(uint16_t segment, uint16_t owner);
    // A program ends: every block it owns is free again.
    void free_owned_by(uint16_t owner);

    uint16_t largest_free_paragraphs() const;
    uint16_t end_segment() const { return end_; }

  private:
    Memory& memory_;
    uint16_t end_;
    uint16_t first_ = layout::PSP_SEG - 1;  // the first control block
    uint16_t owner_ = layout::PSP_SEG;      // the running program's PSP
};

}  // namespace emu
