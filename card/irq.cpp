// The card's interrupt line: its vector taken over and given back, its 8259 mask bit, and the block
// handler that acknowledges the card, ends the interrupt, counts the block and calls the
// BlockCallback with interrupts enabled, never twice at once.
#include "card/layer.h"

uint8_t handler_nesting = 0xFF;

namespace {

constexpr uint8_t FIRST_SLAVE_LINE = 8;

pc::FarPtr read_vector(pc::FarPtr at) {
    return pc::far_ptr(pc::peekw(pc::far_ptr(at.seg, uint16_t(at.off + 2))), pc::peekw(at));
}

void write_vector(pc::FarPtr at, pc::FarPtr value) {
    pc::pokew(at, value.off);
    pc::pokew(pc::far_ptr(at.seg, uint16_t(at.off + 2)), value.seg);
}

uint16_t mask_port() {
    return layer.irq < FIRST_SLAVE_LINE ? PIC1_MASK : PIC2_MASK;
}

}  // namespace

pc::FarPtr irq_vector_address(uint8_t line) {
    const uint16_t n = line < FIRST_SLAVE_LINE ? uint16_t(0x08 + line) : uint16_t(0x68 + line);
    return pc::far_ptr(0, uint16_t(4 * n));
}

uint16_t irq_select(uint16_t line) {
    irq_unhook();
    const uint8_t n = uint8_t(line & 0x0F);
    if (!((VALID_IRQ_MASK >> n) & 1)) return 0xFFFF;
    layer.irq = n;
    layer.pic_mask_bit = uint8_t(1u << (n & 7));
    irq_hook();
    return 0;
}

void irq_hook() {
    if (!layer.saved_vector.is_null()) return;
    const pc::FarPtr handler = pc::code_address(irq_block_handler, pc::Entry::Interrupt);
    const pc::FarPtr vector = irq_vector_address(layer.irq);
    pc::cli();
    const pc::FarPtr previous = read_vector(vector);
    write_vector(vector, handler);
    layer.saved_vector = previous;
    pc::sti();
}

void irq_unhook() {
    if (layer.saved_vector.is_null()) return;
    pc::cli();
    write_vector(irq_vector_address(layer.irq), layer.saved_vector);
    pc::sti();
    layer.saved_vector = pc::FarPtr{};
}

void irq_set_callback(pc::FarPtr callback) {
    if (callback.is_null()) return;
    layer.block_callback = callback;
}

void irq_block_handler(pc::Regs& regs) {
    // The interrupted code's registers stay as they came; the calls below get copies, with the
    // program's data segment loaded for the callback.
    const uint8_t status = card_in(PORT_INT_STATUS);
    if (!(status & INT_STATUS_BLOCK)) {
        // Not the card's block: the line's previous owner handles (and ends) it.
        pc::Regs chained = regs;
        pc::call_int(layer.saved_vector, chained);
        return;
    }
    card_out(PORT_INT_STATUS, status);
    if (layer.irq >= FIRST_SLAVE_LINE) pc::outb(PIC2_COMMAND, PIC_EOI);
    pc::outb(PIC1_COMMAND, PIC_EOI);
    ++layer.block_counter;
    if (++handler_nesting == 0) {
        pc::sti();
        if (layer.block_callback.seg != 0) {
            pc::Regs callback = regs;
            callback.ds = pc::data_address(0).seg;
            pc::call_far(layer.block_callback, callback);
        }
    }
    --handler_nesting;
}

// A refused line leaves `irq` as detection stored it and `pic_mask_bit` as the last accepted line
// had it, with no handler on either: opening or closing a line there would let in, or shut out,
// interrupts nothing of ours handles. The mask is changed only for the line the handler is on.
void irq_unmask_line() {
    if (layer.saved_vector.is_null()) return;
    const uint16_t port = mask_port();
    pc::outb(port, uint8_t(pc::inb(port) & ~layer.pic_mask_bit));
}

void irq_mask_line() {
    if (layer.saved_vector.is_null()) return;
    const uint16_t port = mask_port();
    pc::outb(port, uint8_t(pc::inb(port) | layer.pic_mask_bit));
}
