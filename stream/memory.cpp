#include "stream/stream.h"

pc::FarPtr dma_block;
pc::FarPtr dma_buffer;

pc::FarPtr stream_alloc(uint32_t bytes) {
    pc::Regs r;
    r.ax = 0x4800;
    r.bx = uint16_t(bytes / 16 + 1);  // the quotient cut to 16 bits, one paragraph to spare
    pc::int86(0x21, r);
    if (r.flags & pc::FLAG_CARRY) return pc::FarPtr{};
    return pc::far_ptr(r.ax, 0);
}

void stream_free(pc::FarPtr block) {
    pc::Regs r;
    r.ax = 0x4900;
    r.es = block.seg;
    pc::int86(0x21, r);
}
