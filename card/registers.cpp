// The layer's state record and the way to the card's registers: translated ports, counter values
// written low byte first, and the RegisterShadow that mirrors the write-only registers.
#include "card/layer.h"

LayerState layer;

void card_load_image() {
    layer = LayerState{};
    layer.active_port_set = &layer.dma_port_set_1;  // the copy above pointed into the temporary
    PortXlat = 0;
    FeatureWord = FEATURE_NONE;
    probe_xlat = 0;
    handler_nesting = 0xFF;
}

uint16_t card_port(uint16_t default_port) {
    return uint16_t(default_port ^ PortXlat);
}

uint8_t card_in(uint16_t default_port) {
    return pc::inb(card_port(default_port));
}

void card_out(uint16_t default_port, uint8_t value) {
    pc::outb(card_port(default_port), value);
}

void card_out_word(uint16_t default_port, uint16_t value) {
    const uint16_t port = card_port(default_port);
    pc::outb(port, pc::low_byte(value));
    pc::io_delay();
    pc::outb(port, pc::high_byte(value));
}

namespace {
pc::FarPtr shadow_at(uint16_t offset) {
    return pc::far_ptr(layer.shadow.seg, uint16_t(layer.shadow.off + offset));
}
}  // namespace

uint8_t card_shadow_byte(uint16_t offset) {
    return pc::peekb(shadow_at(offset));
}

void card_shadow_set_byte(uint16_t offset, uint8_t value) {
    pc::pokeb(shadow_at(offset), value);
}

uint16_t card_shadow_word(uint16_t offset) {
    return pc::peekw(shadow_at(offset));
}

void card_shadow_set_word(uint16_t offset, uint16_t value) {
    pc::pokew(shadow_at(offset), value);
}

void card_write_shadowed(uint16_t default_port, uint16_t shadow_offset, uint8_t value) {
    card_out(default_port, value);
    card_shadow_set_byte(shadow_offset, value);
}
