/*
 * Keeps a chain of control blocks in the machine's own memory, from which paragraphs are handed
 * out and taken back. start() lays the chain down, and every walk then begins at first_ and steps
 * to segment + size + 1 until it meets a 'Z'. Freeing only clears an owner; neighbouring free
 * blocks are joined later, when allocate() passes over them or resize() absorbs the one that
 * follows. take() and take_largest() reach allocate() through registers of their own.
 */
#include "emu/dos/memory_arena.h"

#include "emu/dos/errors.h"

namespace emu {

namespace {
// A memory control block sits in the paragraph before the block it describes.
struct Mcb {
    uint8_t kind;    // 'M', or 'Z' for the last
    uint16_t owner;  // 0 = free
    uint16_t paragraphs;
};

// The fields lie packed at offsets 0, 1 and 3, so they are read one by one: the padded struct
// can't be laid over them.
Mcb read_mcb(const Memory& mem, uint16_t seg) {
    const uint32_t a = uint32_t(seg) << 4;
    return Mcb{mem.read8(a), mem.read16(a + 1), mem.read16(a + 3)};
}
void write_mcb(Memory& mem, uint16_t seg, Mcb mcb) {
    const uint32_t a = uint32_t(seg) << 4;
    mem.write8(a, mcb.kind);
    mem.write16(a + 1, mcb.owner);
    mem.write16(a + 3, mcb.paragraphs);
}
constexpr int MOST_BLOCKS = 4096;  // a chain walk gives up after this many (a looped chain)
}  // namespace

void MemoryArena::start(uint16_t psp, uint16_t arena_segment) {
    first_ = uint16_t(psp - 1);
    owner_ = psp;
    write_mcb(memory_, first_, Mcb{'M', psp, uint16_t(arena_segment - psp)});
    // The free block needs a control block and at least one paragraph; with less room, the
    // program's block is rewritten as the last.
    if (end_ > arena_segment + 1)
        write_mcb(memory_, arena_segment, Mcb{'Z', 0, uint16_t(end_ - arena_segment - 1)});
    else
        write_mcb(memory_, first_, Mcb{'Z', psp, uint16_t(arena_segment - psp)});
}

// Changes nothing in the chain, so adjoining free blocks count separately here.
uint16_t MemoryArena::largest_free_paragraphs() const {
    uint16_t largest = 0;
    uint16_t seg = first_;
    for (int guard = 0; guard < MOST_BLOCKS; ++guard) {
        const Mcb mcb = read_mcb(memory_, seg);
        if (mcb.kind != 'M' && mcb.kind != 'Z') break;
        if (mcb.owner == 0 && mcb.paragraphs > largest) largest = mcb.paragraphs;
        if (mcb.kind == 'Z') break;
        // The sum wraps at 16 bits: a size of FFFFh leads back to the same segment, a loop that
        // only the guard ends.
        seg = uint16_t(seg + mcb.paragraphs + 1);
    }
    return largest;
}

// First fit: the lowest free block that is large enough, once merged, is taken. Merges stay in the
// chain even when the call then fails.
void MemoryArena::allocate(pc::Regs& r) {
    const uint16_t want = r.bx;
    uint16_t seg = first_;
    uint16_t largest = 0;
    for (int guard = 0; guard < MOST_BLOCKS; ++guard) {
        Mcb mcb = read_mcb(memory_, seg);
        if (mcb.kind != 'M' && mcb.kind != 'Z') {
            dos_fail(r, dos_error::MCB_DESTROYED);
            return;
        }
        if (mcb.owner == 0) {
            // Merge the free blocks that follow, as DOS does when it walks the chain.
            while (mcb.kind == 'M') {
                const uint16_t next = uint16_t(seg + mcb.paragraphs + 1);
                const Mcb n = read_mcb(memory_, next);
                if (n.owner != 0 || (n.kind != 'M' && n.kind != 'Z')) break;
                mcb.paragraphs = uint16_t(mcb.paragraphs + n.paragraphs + 1);
                mcb.kind = n.kind;
                write_mcb(memory_, seg, mcb);
            }
            if (mcb.paragraphs >= want) {
                // The tail needs a control block of its own: 10h taken from 40h leaves 2Fh free,
                // and 3Fh taken leaves a free block of size 0. The tail inherits the kind, so a
                // 'Z' stays at the chain's end.
                if (mcb.paragraphs > want) {
                    write_mcb(memory_, uint16_t(seg + want + 1),
                              Mcb{mcb.kind, 0, uint16_t(mcb.paragraphs - want - 1)});
                    mcb.kind = 'M';
                }
                mcb.owner = owner_;
                mcb.paragraphs = want;
                write_mcb(memory_, seg, mcb);
                r.ax = uint16_t(seg + 1);
                return;
            }
            if (mcb.paragraphs > largest) largest = mcb.paragraphs;
        }
        if (mcb.kind == 'Z') break;
        seg = uint16_t(seg + mcb.paragraphs + 1);
    }
    dos_fail(r, dos_error::INSUFFICIENT_MEMORY);
    r.bx = largest;
}

void MemoryArena::release(pc::Regs& r) {
    const uint16_t mcb_seg = uint16_t(r.es - 1);
    Mcb mcb = read_mcb(memory_, mcb_seg);
    // A block already free is freed again without complaint (DOSBox; MS-DOS says the same).
    if ((mcb.kind != 'M' && mcb.kind != 'Z') || r.es <= first_) {
        dos_fail(r, dos_error::INVALID_BLOCK);
        return;
    }
    mcb.owner = 0;
    write_mcb(memory_, mcb_seg, mcb);
}

// Grows only into the one block that follows, and never moves the data. A refused request leaves
// the chain as it was, with BX the most this block could have.
void MemoryArena::resize(pc::Regs& r) {
    const uint16_t mcb_seg = uint16_t(r.es - 1);
    Mcb mcb = read_mcb(memory_, mcb_seg);
    if ((mcb.kind != 'M' && mcb.kind != 'Z') || mcb.owner == 0) {
        dos_fail(r, dos_error::INVALID_BLOCK);
        return;
    }
    uint16_t available = mcb.paragraphs;
    if (mcb.kind == 'M') {
        const Mcb next = read_mcb(memory_, uint16_t(mcb_seg + mcb.paragraphs + 1));
        if (next.owner == 0) available = uint16_t(available + next.paragraphs + 1);
    }
    if (r.bx > available) {
        dos_fail(r, dos_error::INSUFFICIENT_MEMORY);
        r.bx = available;
        return;
    }
    // Once the next block is absorbed, its kind decides whether the chain ends here.
    const uint8_t last_kind = (mcb.kind == 'M' && available != mcb.paragraphs)
                                  ? read_mcb(memory_, uint16_t(mcb_seg + mcb.paragraphs + 1)).kind
                                  : mcb.kind;
    // Size 20h with 0Fh free behind it makes 30h available; asking for 28h leaves a free block of
    // 07h.
    if (r.bx < available) {
        write_mcb(memory_, uint16_t(mcb_seg + r.bx + 1), Mcb{last_kind, 0, uint16_t(available - r.bx - 1)});
        mcb.kind = 'M';
    } else {
        mcb.kind = last_kind;
    }
    mcb.paragraphs = r.bx;
    write_mcb(memory_, mcb_seg, mcb);
}

// allocate() stamps owner_ on the block, so it is swapped for the call and put back, even after a
// failure.
uint16_t MemoryArena::take(uint16_t owner, uint16_t paragraphs) {
    pc::Regs r;
    r.bx = paragraphs;
    const uint16_t was = owner_;
    owner_ = owner;
    allocate(r);
    owner_ = was;
    return (r.flags & pc::FLAG_CARRY) ? 0 : r.ax;
}

uint16_t MemoryArena::take_largest(uint16_t owner, uint16_t& paragraphs) {
    paragraphs = largest_free_paragraphs();
    return paragraphs ? take(owner, paragraphs) : 0;
}

// Nothing is checked: `segment` must be the start of a block, just past its control block.
void MemoryArena::give(uint16_t segment, uint16_t owner) {
    Mcb mcb = read_mcb(memory_, uint16_t(segment - 1));
    mcb.owner = owner;
    write_mcb(memory_, uint16_t(segment - 1), mcb);
}

void MemoryArena::free_owned_by(uint16_t owner) {
    uint16_t seg = first_;
    for (int guard = 0; guard < MOST_BLOCKS; ++guard) {
        Mcb mcb = read_mcb(memory_, seg);
        if (mcb.kind != 'M' && mcb.kind != 'Z') return;
        if (mcb.owner == owner) {
            mcb.owner = 0;
            write_mcb(memory_, seg, mcb);
        }
        if (mcb.kind == 'Z') return;
        seg = uint16_t(seg + mcb.paragraphs + 1);
    }
}

}  // namespace emu
