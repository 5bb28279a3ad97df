// The DMA side: the channel and its 8237 ports, a buffer inside a caller's block that crosses no
// 64 KiB page, and programming and halting the channel.
#include "card/layer.h"

namespace {

constexpr uint32_t PAGE_BYTES = 0x10000;
constexpr uint32_t ALIGN_BYTES = 0x1000;
constexpr uint32_t MEMORY_END = 0x100000;
constexpr uint16_t MAX_KIB = 64;
constexpr uint16_t ALIGN_FROM_KIB = 4;

// An 80286 or later pushes the stack pointer's value from before the push; earlier processors
// push it after the decrement.
bool processor_is_286_or_later() {
    return pc::push_sp_value() == pc::stack_pointer();
}

pc::FarPtr page_normalised(uint32_t physical) {
    return pc::far_ptr(uint16_t((physical >> 16) * 0x1000), uint16_t(physical & 0xFFFF));
}

void dma_out_word(uint16_t port, uint16_t value) {
    pc::outb(port, pc::low_byte(value));
    pc::io_delay();
    pc::outb(port, pc::high_byte(value));
}

}  // namespace

bool dma_on_word_channel() {
    // The port set, not dma_channel: detection stores the driver's channel even when it is then
    // refused, and the ports stay those of the channel chosen before.
    return layer.active_port_set == &layer.dma_port_set_2;
}

uint16_t dma_select_channel(uint16_t channel) {
    const uint8_t ch = uint8_t(channel & 7);
    if (ch == 0 && !processor_is_286_or_later()) return 0xFFFF;
    const uint16_t entry = DMA_CHANNEL_PORTS[ch];
    if (entry == 0) return 0xFFFF;
    layer.dma_channel = ch;
    layer.dma_page_port = pc::high_byte(entry);
    layer.dma_address_port = pc::low_byte(entry);
    if (ch < 4) {
        layer.dma_port_set_1.channel = ch;
        layer.active_port_set = &layer.dma_port_set_1;
    } else {
        layer.dma_port_set_2.channel = uint8_t(ch - 4);
        layer.active_port_set = &layer.dma_port_set_2;
    }
    return 0;
}

pc::FarPtr dma_carve_buffer(pc::FarPtr block, uint16_t size_kib) {
    // A size of 0 has no buffer to carve (and no length the 8237 could count): refused like an
    // oversized one.
    if (size_kib > MAX_KIB || size_kib == 0) return pc::FarPtr{};
    uint32_t p = pc::linear(block);
    if (size_kib == MAX_KIB) {
        const uint32_t page = (p >> 16) + 1;  // a whole page: always the next one up
        if (page >= 16) return pc::FarPtr{};
        return page_normalised(page << 16);
    }
    if (size_kib >= ALIGN_FROM_KIB) p = (p + ALIGN_BYTES - 1) & ~(ALIGN_BYTES - 1);
    if ((p % PAGE_BYTES) + uint32_t(size_kib) * 1024 > PAGE_BYTES) p = (p & ~(PAGE_BYTES - 1)) + PAGE_BYTES;
    if (p >= MEMORY_END) return pc::FarPtr{};
    return page_normalised(p);
}

uint32_t dma_set_buffer(pc::FarPtr buffer, uint16_t size_kib, uint16_t blocks) {
    // A size of 0 would read as 65536 bytes in dma_length_m1: refused, nothing changed.
    if (size_kib > MAX_KIB || size_kib == 0) return 0;
    layer.dma_length_m1 = uint16_t(uint32_t(size_kib) * 1024 - 1);
    const uint16_t page = uint16_t(buffer.seg >> 12);
    const uint32_t low = uint32_t(uint16_t(buffer.seg << 4)) + buffer.off;
    if (low > 0xFFFF) return 0;  // the offset carries the start out of the segment's page
    layer.dma_phys_addr = (uint32_t(page) << 16) | low;
    layer.block_count = pc::low_byte(blocks);
    return (uint32_t(buffer.seg) << 16) | low;
}

void dma_program() {
    const DmaPortSet& ports = *layer.active_port_set;
    const uint8_t c = ports.channel;
    const bool second = dma_on_word_channel();
    pc::outb(ports.single_mask_port, uint8_t(c | DMA_MASK_CHANNEL));
    pc::outb(ports.mode_port, uint8_t(layer.dma_mode | c));
    pc::outb(layer.dma_page_port, uint8_t(layer.dma_phys_addr >> 16));
    pc::outb(ports.clear_flip_flop_port, 0);
    // The second controller counts words: its address is the word address, its count words - 1.
    const uint16_t address = second ? uint16_t(layer.dma_phys_addr >> 1) : uint16_t(layer.dma_phys_addr);
    dma_out_word(layer.dma_address_port, address);
    const uint16_t count = second ? uint16_t(layer.dma_length_m1 >> 1) : layer.dma_length_m1;
    dma_out_word(uint16_t(layer.dma_address_port + (second ? 2 : 1)), count);
    card_write_shadowed(PORT_CROSS_CTRL, SHADOW_CROSS_CTRL,
                        uint8_t(card_shadow_byte(SHADOW_CROSS_CTRL) | CROSS_DMA_ENABLE));
    pc::outb(ports.single_mask_port, c);
}

void dma_stop() {
    if (layer.engine_state == PCM_IDLE) return;
    const DmaPortSet& ports = *layer.active_port_set;
    pc::cli();
    pc::outb(ports.single_mask_port, uint8_t(ports.channel | DMA_MASK_CHANNEL));
    card_write_shadowed(PORT_CROSS_CTRL, SHADOW_CROSS_CTRL,
                        uint8_t(card_shadow_byte(SHADOW_CROSS_CTRL) & ~CROSS_DMA_ENABLE));
    pc::sti();
}
