#include "app/settings.h"
#include "stream/stream.h"

pc::FarPtr refill_dst;
pc::FarPtr refill_src;
uint16_t refill_block_index;

void stream_convert(pc::FarPtr dst, pc::FarPtr src, uint16_t count) {
    const pc::FarLoop loop = pc::far_loop(src.seg, dst.seg);
    uint16_t from = src.off, to = dst.off;
    for (uint16_t i = 0; i < count; ++i) {
        const int16_t s = int16_t(pc::peekb(loop, from) - 128);
        const uint16_t w = uint16_t(int16_t(s * 255));
        pc::pokew(loop, to, w);
        pc::pokew(loop, uint16_t(to + 2), w);
        from = uint16_t(from + 1);
        to = uint16_t(to + 4);
    }
}

// Runs in the block interrupt with interrupts enabled; it changes no register of the code it
// interrupted (its registers are its own here) and touches only the refill state, the store and
// the buffer.
void stream_refill_block(pc::Regs&) {
    if (refill_dst.is_null()) {
        refill_dst = dma_buffer;
        refill_src = sample_store;
    }
    stream_convert(refill_dst, refill_src, settings.block_frames);
    ++refill_block_index;
    if (refill_block_index == settings.buffer_blocks) {
        refill_dst = dma_buffer;
        refill_src = sample_store;
        refill_block_index = 0;
    } else {
        refill_src.off = uint16_t(refill_src.off + settings.block_frames);
        refill_dst.off = uint16_t(refill_dst.off + 4 * settings.block_frames);
    }
}

void stream_load_image() {
    refill_dst = pc::FarPtr{};
    refill_src = pc::FarPtr{};
    refill_block_index = 0;
    sample_store = pc::FarPtr{};
    dma_block = pc::FarPtr{};
    dma_buffer = pc::FarPtr{};
}
