// The Tonalux sound card. Each register sits at its default port (the port it has on a card at base
// 388h) XOR the card's translate code (base XOR 388h):
//   0B89h  PORT_INT_STATUS      read: bit 3 = the buffer counter ran out (a block ended), other bits
//                               0; write (any value): acknowledges, clearing every status bit
//   0B8Ah  PORT_FILTER_CTRL     write only: bit 6 rate-timer gate, bit 7 buffer-counter gate; bits 0-5
//                               (the output filter's settings) are latched with no effect modelled
//   0B8Bh  PORT_INT_CTRL        bits 0-4 read back as written: bit 3 enables the block interrupt; bit 2
//                               (non-DMA data interrupt) and bits 0, 1, 4 enable sources this model
//                               does not fit, so they never interrupt. Bits 5-7: the board revision,
//                               read only
//   0F8Ah  PORT_CROSS_CTRL      write only: bit 4 direction (1 playback, 0 recording), bit 5 mono,
//                               bit 6 PCM enable, bit 7 DMA enable; bits 0-3 latched, no effect modelled
//   1388h  PORT_RATE_TIMER      write only: counter 0 (the sample clock, 1193180 Hz input)
//   1389h  PORT_BUFFER_COUNTER  write only: counter 1 (clocked by the card's DMA cycles)
//   138Bh  PORT_TIMER_CTRL      write only: 8254 control words for counters 0 and 1 (counter 2 is not
//                               fitted, so 138Ah is not decoded)
//   8389h  PORT_SAMPLE_SIZE     revision 1-7 only: bits 2-3 sample size (00 8-bit, 01 16-bit, 11 12-bit;
//                               10 is taken as 8-bit: bit 2 picks word samples); all bits read back
//   7F89h  PORT_PROBE_ECHO      revision 1-7 only: reads the byte last written XOR the board's echo code
//   FF8Bh  PORT_PROBE_FLAGS_A, FF88h PORT_PROBE_CODE, EF8Bh PORT_PROBE_FLAGS_B, F788h PORT_PROBE_FLAGS_C:
//                               revision 1-7 only, read-only board constants (writes are ignored)
// A write-only register reads as the open bus (FFh), as does every port the card does not decode; a
// revision-0 board has no probe registers and no sample-size register (its samples are 8-bit).
// The block interrupt: the card's interrupt line is high while PORT_INT_STATUS bit 3 and PORT_INT_CTRL
// bit 3 are both set, so the edge-triggered 8259 sees one request per block until it is acknowledged.
// The card's IRQ setting is its ISA bus line; the AT wires bus line 2 to IRQ 9.
// See emu/card/README.md for the model, the presets and the buffer counter's unit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "emu/audio_out.h"
#include "emu/card/analog_stage.h"
#include "emu/card/mixer.h"
#include "emu/card/pcm_engine.h"
#include "emu/machine.h"

namespace emu {

// The read-only answers of the probe registers (and the echo register's code).
struct TonaluxProbe {
    uint8_t echo_xor;  // PORT_PROBE_ECHO reads the last byte written XOR this
    uint8_t flags_a;
    uint8_t code;
    uint8_t flags_b;
    uint8_t flags_c;
};

// Boards of each model the detection tells apart; the comment gives the FeatureWord it decodes to.
enum class TonaluxPreset {
    Model0,     // revision 0: no probe registers, 8-bit only (0x0008)
    Model1,     // revision 1 (0x079A)
    Model2,     // revision 3 (0x16C9); the default board
    Model2B,    // revision 3, PORT_PROBE_FLAGS_B bits 0-1 = 2 (0x16E1)
    Model3,     // revision 2 (0x7ECC)
    Unmatched,  // revision 1, PORT_PROBE_FLAGS_B bit 2 clear: matches no model (0x04C9)
};

struct TonaluxSettings {
    bool present = true;                                  // --card=none: no card in the machine
    uint16_t base = 0x388;                                // --card=0x388|0x384|0x38C|0x288 (the jumpers)
    uint8_t revision = 3;                                 // --card-revision=N, 0-7
    TonaluxProbe probe = {0x00, 0x01, 0x02, 0x0C, 0x00};  // Model2
    uint8_t dma_channel = 5;  // the DMA jumper: the channel the card requests on (as TXSOUND reports)
    uint8_t irq = 7;          // the IRQ jumper: the ISA bus line the card drives
    size_t dac_capacity_frames = size_t(1) << 18;  // frames the DAC stage keeps for inspection
};

// Sets the revision and the probe answers of a preset, leaving the other settings.
void tonalux_apply_preset(TonaluxSettings& s, TonaluxPreset preset);
// "0", "1", "2", "2b", "3" or "unmatched" (for a --card-model option); false for anything else.
bool tonalux_preset_from_name(std::string_view name, TonaluxPreset& preset);
// "0x388", "0x384", "0x38C", "0x288" (case-insensitive, 0x optional) or "none"; false otherwise.
bool tonalux_parse_base(std::string_view text, TonaluxSettings& s);

class TonaluxCard : public Device {
  public:
    static constexpr uint16_t DEFAULT_BASE = 0x388;
    static constexpr uint16_t PORT_INT_STATUS = 0x0B89;
    static constexpr uint16_t PORT_FILTER_CTRL = 0x0B8A;
    static constexpr uint16_t PORT_INT_CTRL = 0x0B8B;
    static constexpr uint16_t PORT_CROSS_CTRL = 0x0F8A;
    static constexpr uint16_t PORT_RATE_TIMER = 0x1388;
    static constexpr uint16_t PORT_BUFFER_COUNTER = 0x1389;
    static constexpr uint16_t PORT_TIMER_CTRL = 0x138B;
    static constexpr uint16_t PORT_SAMPLE_SIZE = 0x8389;
    static constexpr uint16_t PORT_PROBE_ECHO = 0x7F89;
    static constexpr uint16_t PORT_PROBE_FLAGS_A = 0xFF8B;
    static constexpr uint16_t PORT_PROBE_CODE = 0xFF88;
    static constexpr uint16_t PORT_PROBE_FLAGS_B = 0xEF8B;
    static constexpr uint16_t PORT_PROBE_FLAGS_C = 0xF788;
    static constexpr uint8_t STATUS_BLOCK = 0x08;
    static constexpr uint8_t INT_CTRL_BLOCK = 0x08;

    // Fits the card: claims its ports on m.io and its DMA channel on m.dma (nothing when absent).
    TonaluxCard(Machine& m, const TonaluxSettings& settings);
    ~TonaluxCard() override;

    const TonaluxSettings& settings() const { return settings_; }
    uint16_t port_xlat() const { return xlat_; }
    // The machine's IRQ number the card's line reaches (bus line 2 is IRQ 9 on the AT).
    int machine_irq() const { return settings_.irq == 2 ? 9 : settings_.irq; }
    bool irq_asserted() const { return line_; }

    // The register file by default port, as the bus decoder reaches it.
    bool decodes(uint16_t default_port) const;
    uint8_t read(uint16_t default_port);
    void write(uint16_t default_port, uint8_t value);

    // Brings the PCM engine up to the machine's time (the card does this at every access).
    void sync();
    PcmEngine& pcm() { return pcm_; }
    const DacStage& dac() const { return pcm_.dac; }
    Mixer& mixer() { return mixer_; }
    AnalogStage& analog() { return analog_; }
    // Where the card's stereo output goes (rendered up to now at every access and block end).
    void set_audio_out(AudioOut* out) { analog_.set_output(out); }

    // Register contents, for tests and the host.
    uint8_t int_status() const { return status_; }
    uint8_t filter_ctrl() const { return filter_; }
    uint8_t cross_ctrl() const { return cross_; }
    uint8_t int_ctrl() const { return uint8_t((settings_.revision << 5) | ctrl_); }
    uint8_t sample_size() const { return sample_size_; }

  private:
    bool has_extended_registers() const { return settings_.revision != 0; }
    void block_end();
    void update_line();
    void reschedule();

    Machine& m_;
    TonaluxSettings settings_;
    uint16_t xlat_;
    PcmEngine pcm_;
    Mixer mixer_;
    AnalogStage analog_;
    Timer block_timer_;
    int dma_sync_id_ = -1;
    uint8_t status_ = 0, filter_ = 0, cross_ = 0, ctrl_ = 0, sample_size_ = 0, echo_ = 0;
    bool line_ = false;
};

}  // namespace emu
