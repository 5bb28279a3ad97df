// Sample streaming: the sound setup, the sample store and its loading, and the conversion of 8-bit
// mono samples into the 16-bit stereo frames of the DMA buffer, one block per block interrupt.
#pragma once

#include <cstdint>

#include "pc/pc.h"

constexpr uint16_t STREAM_HEADER_BYTES = 32;

// The two DOS blocks and the buffer carved from the first: set once, never freed.
extern pc::FarPtr dma_block;
extern pc::FarPtr dma_buffer;
extern pc::FarPtr sample_store;

// The refill's place in the buffer and the store, kept between block interrupts.
extern pc::FarPtr refill_dst;
extern pc::FarPtr refill_src;
extern uint16_t refill_block_index;

// Starts the card layer, presets the mixer, registers the refill, obtains and records the DMA
// buffer and sets the format. 0xFFFF on success, 0 on failure (the layer is open either way).
uint16_t stream_setup();
// The four mixer settings made once per run, before the positioning first sets the chosen source:
// the Tonalux PCM inputs fully open on the play-only path, inputs 2 and 9 on play and record.
struct MixerPresetCall {
    uint16_t level;
    uint16_t path;
    uint16_t input;
};
constexpr int MIXER_PRESET_CALLS = 4;
extern const MixerPresetCall MIXER_PRESET[MIXER_PRESET_CALLS];
// Opens the resident driver and sends the preset: 0xFFFF when a usable driver took it; 0, after
// printing "Cannot find TXSOUND.SYS\n", when there is none.
uint16_t stream_mixer_preset();
// A new block of conventional memory of at least `bytes` bytes, offset 0; null when DOS refuses.
pc::FarPtr stream_alloc(uint32_t bytes);
// Gives a block from stream_alloc back to DOS (49h). No path of the program calls it: the blocks
// live for the whole run, and DOS takes them back when the program ends.
void stream_free(pc::FarPtr block);

// Allocates and fills the sample store from the file named with -F and primes the whole DMA
// buffer. Returns buffer_blocks when primed, 0 when it stopped early.
uint16_t stream_load_samples();

// count samples (unsigned 8-bit) into count frames (two equal signed 16-bit samples).
void stream_convert(pc::FarPtr dst, pc::FarPtr src, uint16_t count);
// The BlockCallback: converts the next block of the store into the next block of the buffer.
void stream_refill_block(pc::Regs& regs);

void stream_load_image();
