// The PCM engine: the format and the sample clock, the starts with and without DMA, stop, pause,
// resume, and opening and closing the layer.
#include "card/layer.h"

namespace {

constexpr uint32_t DIVISOR_LIMIT_HZ = 65536;
constexpr uint8_t STATUS_ACK = 0;  // any value acknowledges

void restore_interrupts(uint16_t saved_flags) {
    if (saved_flags & pc::FLAG_INTERRUPT) pc::sti();
}

// The length of one block in bytes, or 0 when the buffer gives none: no block count, or a single
// block of 65536 bytes, which a 16-bit quotient cannot hold. The starts refuse both.
uint16_t block_bytes() {
    if (layer.block_count == 0) return 0;
    const uint32_t bytes = (uint32_t(layer.dma_length_m1) + 1) / layer.block_count;
    return bytes > 0xFFFF ? 0 : uint16_t(bytes);
}

// The block length in buffer-counter units: the counter counts the card's DMA cycles.
uint16_t buffer_counter_units(uint16_t bytes) {
    const uint16_t doubled_halved = uint16_t(uint16_t(bytes << 1) >> 1);  // bit 15 dropped
    switch (layer.sample_size_code) {
        case SAMPLE_SIZE_8:
            return dma_on_word_channel() ? uint16_t(bytes >> 1) : bytes;
        case SAMPLE_SIZE_12:
            return doubled_halved;
        default:
            return dma_on_word_channel() ? uint16_t(bytes >> 1) : doubled_halved;
    }
}

void set_sample_size_bits() {
    if (!(FeatureWord & FEATURE_SAMPLE_SIZE)) return;
    uint8_t v = uint8_t(card_in(PORT_SAMPLE_SIZE) & ~SAMPLE_SIZE_BITS);
    if (layer.sample_size_code == SAMPLE_SIZE_12)
        v |= 0x0C;
    else if (layer.sample_size_code == SAMPLE_SIZE_16)
        v |= 0x04;
    card_out(PORT_SAMPLE_SIZE, v);
}

void set_int_ctrl_bits(uint8_t bits) {
    const uint8_t v = uint8_t(card_in(PORT_INT_CTRL) | bits);
    card_write_shadowed(PORT_INT_CTRL, SHADOW_INT_CTRL, v);
}

// PCM enable is raised only after the direction and channel bits have settled.
void enable_pcm(uint8_t keep_mask) {
    const uint8_t v = uint8_t((card_shadow_byte(SHADOW_CROSS_CTRL) & keep_mask) |
                              (layer.mono_flag & CROSS_MONO) | layer.direction_bits);
    card_out(PORT_CROSS_CTRL, v);
    card_write_shadowed(PORT_CROSS_CTRL, SHADOW_CROSS_CTRL, uint8_t(v | CROSS_PCM_ENABLE));
}

void open_gates() {
    card_write_shadowed(
        PORT_FILTER_CTRL, SHADOW_FILTER_CTRL,
        uint8_t(card_shadow_byte(SHADOW_FILTER_CTRL) | FILTER_RATE_GATE | FILTER_COUNTER_GATE));
}

bool dma_start_ready() {
    return layer.dma_phys_addr != 0 && layer.dma_length_m1 != 0 && layer.rate != 0 && block_bytes() != 0;
}

void start_dma(uint8_t mode_code, uint8_t direction_bits, uint8_t dma_mode, uint16_t engine_state) {
    layer.mode_code = mode_code;
    layer.direction_bits = direction_bits;
    layer.dma_mode = uint8_t(dma_mode | (layer.auto_init_setting & DMA_MODE_AUTO_INIT));
    dma_program();
    pcm_card_start_dma();
    layer.engine_state = engine_state;
}

void start_nodma(uint8_t mode_code, uint8_t direction_bits, uint16_t engine_state) {
    layer.mode_code = mode_code;
    layer.direction_bits = direction_bits;
    pcm_card_start_nodma();
    layer.engine_state = engine_state;
}

}  // namespace

uint16_t pcm_rate_to_divisor(uint32_t clock_rate) {
    if (clock_rate > RATE_MAX_HZ || clock_rate < RATE_MIN_HZ) return 0xFFFF;
    // Above 65535 Hz both operands are halved so that the quotient's arithmetic stays in 16 bits.
    const uint32_t divisor =
        clock_rate < DIVISOR_LIMIT_HZ ? RATE_CLOCK_HZ / clock_rate : (RATE_CLOCK_HZ / 2) / (clock_rate / 2);
    card_shadow_set_word(SHADOW_RATE_DIVISOR, uint16_t(divisor));
    return 0;
}

uint16_t pcm_set_format(uint32_t rate, uint16_t channels, uint16_t /*unused*/, uint16_t bits) {
    uint8_t size_code;
    switch (pc::low_byte(bits)) {
        case 8:
            size_code = SAMPLE_SIZE_8;
            break;
        case 12:
            size_code = SAMPLE_SIZE_12;
            break;
        case 16:
            size_code = SAMPLE_SIZE_16;
            break;
        default:
            return 0xFFFF;
    }
    layer.sample_size_code = size_code;
    if (channels > 1) return 0xFFFF;
    const bool stereo = channels == 1;
    layer.mono_flag = stereo ? 0x00 : 0xFF;
    // A stereo rate above half the maximum is out of range; checked before doubling so that a huge
    // rate cannot wrap round to an acceptable clock.
    if (stereo && rate > RATE_MAX_HZ / 2) return 0xFFFF;
    const uint32_t clock_rate = stereo ? rate * 2 : rate;
    if (pcm_rate_to_divisor(clock_rate) != 0) return 0xFFFF;
    layer.rate = clock_rate;
    return 0;
}

uint16_t pcm_open() {
    layer.mode_code = PCM_MODE_NODMA_OUTPUT;  // so that the stop below clears both interrupt enables
    (void)dma_select_channel(layer.dma_channel);
    (void)irq_select(layer.irq);
    pcm_stop();
    card_out(PORT_INT_STATUS, STATUS_ACK);
    layer.mode_code = 0;
    layer.block_callback = pc::FarPtr{};
    layer.dma_phys_addr = 0;
    layer.dma_length_m1 = 0;
    layer.mono_flag = 0xFF;
    (void)pcm_rate_to_divisor(PCM_DEFAULT_RATE_HZ);
    layer.rate = PCM_DEFAULT_RATE_HZ;
    return PCM_OPEN_RESULT;
}

uint16_t pcm_start_output() {
    if (!dma_start_ready()) return 0xFFFF;
    start_dma(PCM_MODE_DMA_OUTPUT, CROSS_OUTPUT, DMA_MODE_OUTPUT, PCM_OUTPUT);
    return 0;
}

uint16_t pcm_start_input() {
    if (!dma_start_ready()) return 0xFFFF;
    start_dma(PCM_MODE_DMA_INPUT, 0, DMA_MODE_INPUT, PCM_INPUT);
    return 0;
}

uint16_t pcm_start_output_nodma() {
    if (layer.rate == 0) return 0xFFFF;
    start_nodma(PCM_MODE_NODMA_OUTPUT, CROSS_OUTPUT, PCM_OUTPUT);
    return 0;
}

uint16_t pcm_start_input_nodma() {
    if (layer.rate == 0) return 0xFFFF;
    start_nodma(PCM_MODE_NODMA_INPUT, 0, PCM_INPUT);
    return 0;
}

void pcm_load_rate_timer() {
    const uint16_t saved = pc::flags();
    pc::cli();
    card_write_shadowed(PORT_TIMER_CTRL, SHADOW_TIMER_CTRL, TIMER_RATE_MODE);
    card_out_word(PORT_RATE_TIMER, card_shadow_word(SHADOW_RATE_DIVISOR));
    restore_interrupts(saved);
}

void pcm_load_buffer_counter(uint16_t count) {
    pc::cli();
    card_write_shadowed(PORT_TIMER_CTRL, SHADOW_TIMER_CTRL, TIMER_COUNTER_MODE);
    card_shadow_set_word(SHADOW_BUFFER_COUNT, count);
    card_out_word(PORT_BUFFER_COUNTER, count);
    pc::sti();
}

void pcm_card_start_dma() {
    pcm_load_rate_timer();
    pcm_load_buffer_counter(buffer_counter_units(block_bytes()));
    irq_unmask_line();
    card_out(PORT_INT_STATUS, STATUS_ACK);
    set_int_ctrl_bits(INT_CTRL_BLOCK);
    set_sample_size_bits();
    enable_pcm(0x8F);  // bits 0-3 and the DMA enable that dma_program set are kept
    open_gates();
    layer.block_counter = 0;
    pc::sti();
}

void pcm_card_start_nodma() {
    pcm_load_rate_timer();
    pcm_load_buffer_counter(1);  // the block interrupt at every count
    set_int_ctrl_bits(INT_CTRL_NODMA | INT_CTRL_BLOCK);
    set_sample_size_bits();
    enable_pcm(0x0F);  // the DMA enable is written clear
    open_gates();
    layer.block_counter = 0;
    pc::sti();
}

void pcm_stop() {
    pc::cli();
    card_write_shadowed(
        PORT_FILTER_CTRL, SHADOW_FILTER_CTRL,
        uint8_t(card_shadow_byte(SHADOW_FILTER_CTRL) & ~(FILTER_RATE_GATE | FILTER_COUNTER_GATE)));
    card_write_shadowed(PORT_CROSS_CTRL, SHADOW_CROSS_CTRL,
                        uint8_t((card_shadow_byte(SHADOW_CROSS_CTRL) & ~CROSS_PCM_ENABLE) | CROSS_OUTPUT));
    if (FeatureWord & FEATURE_SAMPLE_SIZE)
        card_out(PORT_SAMPLE_SIZE, uint8_t(card_in(PORT_SAMPLE_SIZE) & ~SAMPLE_SIZE_BITS));
    const uint8_t int_ctrl =
        uint8_t(card_in(PORT_INT_CTRL) & ~(layer.mode_code & (INT_CTRL_NODMA | INT_CTRL_BLOCK)));
    card_write_shadowed(PORT_INT_CTRL, SHADOW_INT_CTRL, int_ctrl);
    // The line stays open while the card's other interrupts may still use it; IRQ 2 is the
    // cascade on an AT and is never masked.
    if (!(int_ctrl & INT_CTRL_OTHERS) && layer.irq != 2) {
        irq_mask_line();
        pc::sti();
    }
    dma_stop();
    layer.engine_state = PCM_IDLE;
    pc::sti();
}

void pcm_pause() {
    pc::cli();
    const uint8_t v = uint8_t(card_shadow_byte(SHADOW_FILTER_CTRL) & ~FILTER_RATE_GATE);
    card_shadow_set_byte(SHADOW_FILTER_CTRL, v);
    card_out(PORT_FILTER_CTRL, v);
    pc::sti();
}

void pcm_resume() {
    pcm_load_rate_timer();
    pc::cli();
    const uint8_t v = uint8_t(card_shadow_byte(SHADOW_FILTER_CTRL) | FILTER_RATE_GATE);
    card_shadow_set_byte(SHADOW_FILTER_CTRL, v);
    card_out(PORT_FILTER_CTRL, v);
    pc::sti();
}

uint16_t pcm_close() {
    pcm_stop();
    card_out(PORT_INT_STATUS, STATUS_ACK);
    irq_unhook();
    return 0;
}
