// The sound card layer: detection of the Tonalux card and its port translation, the register map and
// the register shadow, the DMA channel and buffer, the interrupt hook and block handler, and the PCM
// engine. Plain operations over one global state record (`layer`) and a few words beside it.
//
// Every card port is its default port (the one it has on a card at DEFAULT_BASE) XOR PortXlat; the
// 8237 and 8259 ports are fixed system ports. Every write to a write-only card register goes through
// the RegisterShadow, which is reached through `layer.shadow` only. No operation returns with
// interrupts disabled.
#pragma once

#include <cstdint>

#include "pc/pc.h"

// --- detection --------------------------------------------------------------------------------

constexpr uint16_t DEFAULT_BASE = 0x388;
// The candidate bases, in search order.
constexpr uint16_t CARD_BASES[4] = {0x388, 0x384, 0x38C, 0x288};
constexpr uint16_t CARD_BASE_COUNT = 4;
// Card models by FeatureWord, as two parallel lists in one array: the values up to the end mark,
// then the masks, as many (the one beside the end mark is never used). A board is model i when
// FeatureWord AND mask i is value i; the index is the model. Read it through the accessors below.
// Model 0 is a board of revision 0; 1 has PORT_PROBE_FLAGS_B bit 2 alone; 2 and 3 have its bits 2
// and 3, and differ in PORT_PROBE_FLAGS_A bit 2 (clear for 2, set for 3).
constexpr uint16_t CARD_MODELS_END = 0xFFFF;
constexpr uint16_t CARD_MODELS[10] = {
    0x0000, 0x0600, 0x0641, 0x0640, CARD_MODELS_END,  // values
    0x0641, 0x0641, 0x0641, 0x0641, 0xFFFF,           // masks
};
// The count of models: the values before the end mark.
constexpr int card_model_count() {
    int n = 0;
    while (CARD_MODELS[n] != CARD_MODELS_END) ++n;
    return n;
}
constexpr uint16_t card_model_value(int model) {
    return CARD_MODELS[model];
}
constexpr uint16_t card_model_mask(int model) {
    return CARD_MODELS[card_model_count() + 1 + model];
}
static_assert(sizeof CARD_MODELS / sizeof CARD_MODELS[0] == 2 * (card_model_count() + 1),
              "as many masks as values, each list with its end");
constexpr uint16_t FEATURE_NONE = 0xFFFF;         // FeatureWord while no card is accepted
constexpr uint16_t FEATURE_SAMPLE_SIZE = 0x0400;  // the card has PORT_SAMPLE_SIZE

// XORed into every default card port: base XOR DEFAULT_BASE of the accepted card (0 until one is).
extern uint16_t PortXlat;
// The accepted card's features; FEATURE_NONE until a card is accepted.
extern uint16_t FeatureWord;
// The translate code of the base being probed (detection only: PortXlat is set on acceptance).
extern uint16_t probe_xlat;

// Selects the shadow and, while no card is accepted, searches all bases. Returns the shadow in use.
pc::FarPtr card_init();
// base 0: search CARD_BASES in order, stopping at the first card that matches a model. Result: model
// index in the high word and revision * 256 in the low word; -1 no driver or no card; -2 a card that
// matches no model.
int32_t card_find(uint16_t base);
int32_t card_probe_base(uint16_t base);
// FeatureWord of the board (revision 1-7) at the base being probed.
uint16_t card_probe_features(uint16_t revision);
// The RegisterShadow in use, chosen on the first call: the driver's when it offers one, else
// local_shadow.
pc::FarPtr card_select_shadow();
// Selects the shadow if none is yet; returns `value` unchanged. The layer's interface has it for a
// caller that needs the shadow chosen before it goes on; the program itself does not call it.
uint32_t card_ensure_shadow(uint32_t value);

// --- registers --------------------------------------------------------------------------------

// Default ports (card at DEFAULT_BASE).
constexpr uint16_t PORT_INT_STATUS = 0x0B89;      // read: bit 3 = block complete; write: acknowledge
constexpr uint16_t PORT_FILTER_CTRL = 0x0B8A;     // write only: bit 6 rate gate, bit 7 counter gate
constexpr uint16_t PORT_INT_CTRL = 0x0B8B;        // bit 2 non-DMA, bit 3 block interrupt; 5-7 revision
constexpr uint16_t PORT_CROSS_CTRL = 0x0F8A;      // write only: 4 output, 5 mono, 6 PCM, 7 DMA enable
constexpr uint16_t PORT_RATE_TIMER = 0x1388;      // counter 0: the sample clock divisor
constexpr uint16_t PORT_BUFFER_COUNTER = 0x1389;  // counter 1: the block length
constexpr uint16_t PORT_TIMER_CTRL = 0x138B;      // 8254-style control words
constexpr uint16_t PORT_SAMPLE_SIZE = 0x8389;     // bits 2-3; only with FEATURE_SAMPLE_SIZE
constexpr uint16_t PORT_PROBE_ECHO = 0x7F89;
constexpr uint16_t PORT_PROBE_FLAGS_A = 0xFF8B;
constexpr uint16_t PORT_PROBE_CODE = 0xFF88;
constexpr uint16_t PORT_PROBE_FLAGS_B = 0xEF8B;
constexpr uint16_t PORT_PROBE_FLAGS_C = 0xF788;

constexpr uint8_t INT_STATUS_BLOCK = 0x08;
constexpr uint8_t INT_CTRL_NODMA = 0x04;
constexpr uint8_t INT_CTRL_BLOCK = 0x08;
constexpr uint8_t INT_CTRL_OTHERS = 0x13;  // the card's other interrupt enables, never changed here
constexpr uint8_t FILTER_RATE_GATE = 0x40;
constexpr uint8_t FILTER_COUNTER_GATE = 0x80;
constexpr uint8_t CROSS_OUTPUT = 0x10;
constexpr uint8_t CROSS_MONO = 0x20;
constexpr uint8_t CROSS_PCM_ENABLE = 0x40;
constexpr uint8_t CROSS_DMA_ENABLE = 0x80;
constexpr uint8_t SAMPLE_SIZE_BITS = 0x0C;
constexpr uint8_t TIMER_RATE_MODE = 0x36;     // counter 0, low then high byte, mode 3, binary
constexpr uint8_t TIMER_COUNTER_MODE = 0x74;  // counter 1, low then high byte, mode 2, binary

// The RegisterShadow: the last value written to each register the layer never reads back. Its
// offsets are shared with the resident driver's record.
constexpr uint16_t SHADOW_BYTES = 36;
constexpr uint16_t SHADOW_BYTE_12 = 12;  // not the layer's; 0x31 in a fresh local shadow
constexpr uint16_t SHADOW_FILTER_CTRL = 14;
constexpr uint16_t SHADOW_INT_CTRL = 15;
constexpr uint16_t SHADOW_CROSS_CTRL = 18;  // 0x09 in a fresh local shadow
constexpr uint16_t SHADOW_RATE_DIVISOR = 20;
constexpr uint16_t SHADOW_BUFFER_COUNT = 22;
constexpr uint16_t SHADOW_TIMER_CTRL = 26;
constexpr uint8_t FRESH_SHADOW_BYTE_12 = 0x31;
constexpr uint8_t FRESH_SHADOW_CROSS_CTRL = 0x09;
// local_shadow lives in the program's data segment, as the record of the program's image it is.
constexpr uint16_t LOCAL_SHADOW_OFFSET = pc::RUNTIME_DATA_BYTES;

// The ports of one 8237 and the chosen channel on it.
struct DmaPortSet {
    uint8_t channel;  // the chosen channel's number within this controller (0-3)
    uint8_t status_port;
    uint8_t command_port;
    uint8_t request_port;
    uint8_t single_mask_port;
    uint8_t mode_port;
    uint8_t clear_flip_flop_port;
    uint8_t temporary_port;
    uint8_t master_clear_port;
    uint8_t clear_mask_port;
    uint8_t write_all_mask_port;
};
static_assert(sizeof(DmaPortSet) == 11);

// The layer's global state; the initial values describe DMA channel 1 and IRQ 7.
struct LayerState {
    uint8_t dma_channel = 1;
    uint8_t irq = 7;
    pc::FarPtr shadow;  // the RegisterShadow in use; null until card_select_shadow
    // The layer's own 36-byte RegisterShadow, at LOCAL_SHADOW_OFFSET in the data segment. Its far
    // address is taken (and the record cleared) by the first card_select_shadow, once the program
    // runs in its segment; null before.
    pc::FarPtr local_shadow;
    uint8_t pic_mask_bit = 0x80;
    uint8_t dma_mode = 0;
    uint32_t dma_phys_addr = 0;  // low word: address bits 0-15; high word: the page
    uint16_t dma_length_m1 = 0;
    uint8_t block_count = 0;
    uint32_t rate = 0;  // sample-clock rate, Hz (twice the frame rate for stereo)
    uint8_t mono_flag = 0;
    uint8_t direction_bits = 0;
    uint8_t sample_size_code = 0;
    uint8_t auto_init_setting = 0xFF;
    pc::FarPtr block_callback;
    uint16_t engine_state = 0;
    pc::FarPtr saved_vector;  // null: the handler is not installed
    uint8_t mode_code = 0;
    uint16_t block_counter = 0;
    uint16_t dma_page_port = 0x0083;
    uint16_t dma_address_port = 0x0002;
    DmaPortSet dma_port_set_1 = {1, 0x08, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0D, 0x0E, 0x0F};
    DmaPortSet dma_port_set_2 = {1, 0xD0, 0xD0, 0xD2, 0xD4, 0xD6, 0xD8, 0xDA, 0xDA, 0xDC, 0xDE};
    DmaPortSet* active_port_set = &dma_port_set_1;
};

extern LayerState layer;

// Resets the layer's static data (LayerState, PortXlat, FeatureWord, handler_nesting) to what a
// freshly loaded image holds. Touches no machine memory: local_shadow is cleared on first use.
void card_load_image();

// Register access. Card ports go through PortXlat; shadow bytes through layer.shadow.
uint16_t card_port(uint16_t default_port);
uint8_t card_in(uint16_t default_port);
void card_out(uint16_t default_port, uint8_t value);
// A two-byte counter value: low byte, the recovery delay, high byte.
void card_out_word(uint16_t default_port, uint16_t value);
uint8_t card_shadow_byte(uint16_t offset);
void card_shadow_set_byte(uint16_t offset, uint8_t value);
uint16_t card_shadow_word(uint16_t offset);
void card_shadow_set_word(uint16_t offset, uint16_t value);
// Writes a shadowed register and stores the value at its shadow offset in the same step.
void card_write_shadowed(uint16_t default_port, uint16_t shadow_offset, uint8_t value);

// --- DMA --------------------------------------------------------------------------------------

// By channel: page-register port in the high byte, address-register port in the low byte; 0 unusable.
constexpr uint16_t DMA_CHANNEL_PORTS[8] = {0x8700, 0x8302, 0x8104, 0x8206, 0x0000, 0x8BC4, 0x89C8, 0x8ACC};
constexpr uint8_t DMA_MASK_CHANNEL = 0x04;  // single-mask write: channel | 4 masks, channel unmasks

// 0 chosen, 0xFFFF refused (channel 4; channel 0 before the 80286). Only bits 0-2 count.
uint16_t dma_select_channel(uint16_t channel);
// A buffer of size_kib (1-64) inside `block` that crosses no 64 KiB page, as page:offset; null when
// none fits below 1 MiB or the size is 0 or above 64.
pc::FarPtr dma_carve_buffer(pc::FarPtr block, uint16_t size_kib);
// Records the buffer (size 1-64 KiB, low byte of `blocks` blocks); non-zero on success, 0 on failure.
uint32_t dma_set_buffer(pc::FarPtr buffer, uint16_t size_kib, uint16_t blocks);
// Programs and unmasks the chosen channel with layer.dma_mode; sets the card's DMA enable.
void dma_program();
// Masks the channel and clears the card's DMA enable, unless the engine is idle.
void dma_stop();
// The chosen channel (the one dma_program programs) is on the second controller, which counts words.
bool dma_on_word_channel();

// --- interrupts -------------------------------------------------------------------------------

// Bit n set: line n may be chosen (2, 3, 4, 5, 7, 10, 11, 12, 15).
constexpr uint16_t VALID_IRQ_MASK = 0x9CBC;
constexpr uint16_t PIC1_COMMAND = 0x20, PIC1_MASK = 0x21, PIC2_COMMAND = 0xA0, PIC2_MASK = 0xA1;
constexpr uint8_t PIC_EOI = 0x20;

// The handler's nesting count beside it: 0xFF while no activation is in its callback section.
extern uint8_t handler_nesting;

// The vector of interrupt line 0-15 in the table at segment 0 (INT 08h-0Fh, INT 70h-77h).
pc::FarPtr irq_vector_address(uint8_t line);
// Removes the handler, then chooses the line (low four bits) and installs the handler on it.
// 0 accepted, 0xFFFF not in VALID_IRQ_MASK (the handler stays removed, irq unchanged).
uint16_t irq_select(uint16_t line);
void irq_hook();
void irq_unhook();
// Registers the BlockCallback; a null pointer keeps the one registered.
void irq_set_callback(pc::FarPtr callback);
// The interrupt routine, entered through the vector with interrupts disabled.
void irq_block_handler(pc::Regs& regs);
// Clear / set the line's bit in its 8259's mask register, while the handler is installed on the
// line; with no handler (a refused line) the 8259 is left alone.
void irq_unmask_line();
void irq_mask_line();

// --- PCM engine -------------------------------------------------------------------------------

constexpr uint16_t PCM_IDLE = 0, PCM_OUTPUT = 1, PCM_INPUT = 2;
constexpr uint8_t PCM_MODE_DMA_OUTPUT = 8, PCM_MODE_DMA_INPUT = 9;
constexpr uint8_t PCM_MODE_NODMA_OUTPUT = 12, PCM_MODE_NODMA_INPUT = 13;
constexpr uint8_t SAMPLE_SIZE_8 = 0, SAMPLE_SIZE_12 = 1, SAMPLE_SIZE_16 = 2;
constexpr uint32_t RATE_CLOCK_HZ = 1193180;
constexpr uint32_t RATE_MAX_HZ = 88200;
constexpr uint32_t RATE_MIN_HZ = 19;  // the lowest clock rate whose divisor fits 16 bits
constexpr uint32_t PCM_DEFAULT_RATE_HZ = 11025;
constexpr uint8_t DMA_MODE_OUTPUT = 0x48, DMA_MODE_INPUT = 0x44, DMA_MODE_AUTO_INIT = 0x10;
constexpr uint16_t PCM_OPEN_RESULT = 3;

uint16_t pcm_open();
// rate in frames per second; channels 0 mono, 1 stereo; `unused` is not read; low byte of bits is
// 8, 12 or 16. 0 accepted, 0xFFFF rejected.
uint16_t pcm_set_format(uint32_t rate, uint16_t channels, uint16_t unused, uint16_t bits);
// 0 started, 0xFFFF not ready (no buffer, no rate, or a block count that gives no block length).
uint16_t pcm_start_output();
uint16_t pcm_start_input();
// 0 started, 0xFFFF no rate. These leave the 8259 mask alone: a caller that wants the card's
// interrupt in these modes unmasks the line with irq_unmask_line after the start.
uint16_t pcm_start_output_nodma();
uint16_t pcm_start_input_nodma();
void pcm_stop();
void pcm_pause();
void pcm_resume();
uint16_t pcm_close();

// Internal steps shared by the operations above.
uint16_t pcm_rate_to_divisor(uint32_t clock_rate);  // 0 stored, 0xFFFF out of range
void pcm_load_rate_timer();
void pcm_load_buffer_counter(uint16_t count);
void pcm_card_start_dma();
void pcm_card_start_nodma();
