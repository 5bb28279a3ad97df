/*
 * Brings up the card, mixer and DMA buffer in a fixed order, returning 0 at the first checked step
 * that fails.
 */
#include "app/settings.h"
#include "card/layer.h"
#include "stream/stream.h"

uint16_t stream_setup() {
    card_init();
    pcm_open();
    if (!stream_mixer_preset()) return 0;
    irq_set_callback(pc::code_address(stream_refill_block));  // pcm_open cleared the callback
    // Twice the buffer's size: a store_length of 8192 asks for 65536 bytes and carves 32 KiB.
    dma_block = stream_alloc(uint32_t(settings.store_length) * 8);
    if (dma_block.is_null()) return 0;
    const uint16_t buffer_kib = uint16_t((uint32_t(settings.store_length) * 4) / 1024);
    dma_buffer = dma_carve_buffer(dma_block, buffer_kib);
    if (dma_buffer.is_null()) return 0;
    if (dma_set_buffer(dma_buffer, buffer_kib, settings.buffer_blocks) == 0) return 0;
    pcm_set_format(uint32_t(settings.sample_rate), 1, 0, 16);  // a refused rate keeps the open's clock
    return 0xFFFF;
}
