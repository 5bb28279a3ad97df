#include "app/settings.h"
#include "stream/stream.h"

pc::FarPtr sample_store;

namespace {

// DOS function 3Fh: up to `count` bytes from `handle` into `into`; what was read is not looked at.
void dos_read(uint16_t handle, pc::FarPtr into, uint16_t count) {
    pc::Regs r;
    r.ax = 0x3F00;
    r.bx = handle;
    r.cx = count;
    r.dx = into.off;
    r.ds = into.seg;
    pc::int86(0x21, r);
}

pc::FarPtr store_byte(uint16_t index) {
    return pc::far_ptr(sample_store.seg, uint16_t(sample_store.off + index));
}

}  // namespace

uint16_t stream_load_samples() {
    sample_store = stream_alloc(uint32_t(settings.store_length));
    if (sample_store.is_null()) return 0;
    const uint16_t length = uint16_t(settings.store_length);
    for (uint16_t i = 0; i < length; ++i) pc::pokeb(store_byte(i), 0x80);

    if (settings.file_name) {
        pc::File* file = pc::fopen(settings.file_name, "rb");
        if (!file) {
            pc::printf("Unable to open the input file!!!\n");
            // Not primed, and the refill state stays at its start; but the buffer plays silence
            // until the refill reaches each block, not whatever DOS left in that memory.
            for (uint32_t i = 0; i < uint32_t(settings.store_length) * 4; i += 2)
                pc::pokew(pc::far_ptr(uint16_t(dma_buffer.seg + (i >> 4)), uint16_t(i & 0x0F)), 0);
            return 0;
        }
        // Both reads start at the store's first byte: the samples overwrite the header.
        dos_read(pc::fileno(file), sample_store, STREAM_HEADER_BYTES);
        dos_read(pc::fileno(file), sample_store, length);
        // The loop point: the last two samples repeat the first two.
        pc::pokeb(store_byte(uint16_t(length - 2)), pc::peekb(store_byte(0)));
        pc::pokeb(store_byte(uint16_t(length - 1)), pc::peekb(store_byte(1)));
        pc::fclose(file);
    }

    pc::Regs regs;
    for (uint16_t block = 0; block < settings.buffer_blocks; ++block) stream_refill_block(regs);
    return settings.buffer_blocks;
}
