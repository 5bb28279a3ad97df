/*
 * Joins the card's registers to the PCM engine, the mixer and the analog stage. A bus access is
 * XORed back to its default port and brings the engine up to the machine's time before it touches
 * any state, so a write takes effect at its own moment. The engine calls back with block ends,
 * which drive the interrupt line, and with frames, which are rendered at the mixer's current
 * levels. Register writes outside the mixer end by refreshing DREQ and the block timer. The free
 * functions turn option text and presets into settings.
 */
#include "emu/card/tonalux.h"

#include <cctype>
#include <cstdio>
#include <string>

namespace emu {

namespace {

struct PresetRow {
    TonaluxPreset preset;
    const char* name;
    uint8_t revision;
    TonaluxProbe probe;
};

// Probe answers that decode to each model's FeatureWord (README.md explains each row).
constexpr PresetRow PRESETS[] = {
    {TonaluxPreset::Model0, "0", 0, {0x00, 0xFF, 0xFF, 0xFF, 0xFF}},
    {TonaluxPreset::Model1, "1", 1, {0x01, 0x00, 0x00, 0x04, 0x01}},
    {TonaluxPreset::Model2, "2", 3, {0x00, 0x01, 0x02, 0x0C, 0x00}},
    {TonaluxPreset::Model2B, "2b", 3, {0x00, 0x01, 0x02, 0x0E, 0x00}},
    {TonaluxPreset::Model3, "3", 2, {0x01, 0x05, 0x0F, 0x0D, 0x00}},
    {TonaluxPreset::Unmatched, "unmatched", 1, {0x00, 0x01, 0x00, 0x08, 0x00}},
};

std::string lower(std::string_view text) {
    std::string out(text);
    // The cast matters: tolower is undefined for a negative char other than EOF.
    for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

void tonalux_apply_preset(TonaluxSettings& s, TonaluxPreset preset) {
    for (const PresetRow& row : PRESETS) {
        if (row.preset != preset) continue;
        s.revision = row.revision;
        s.probe = row.probe;
    }
}

// On failure the caller's preset is left as it was.
bool tonalux_preset_from_name(std::string_view name, TonaluxPreset& preset) {
    const std::string n = lower(name);
    for (const PresetRow& row : PRESETS) {
        if (n == row.name) {
            preset = row.preset;
            return true;
        }
    }
    return false;
}

bool tonalux_parse_base(std::string_view text, TonaluxSettings& s) {
    std::string t = lower(text);
    if (t == "none") {
        // Only the presence flag changes; the base keeps its earlier value.
        s.present = false;
        return true;
    }
    // The text is already lower case, so "0X38C" has become "0x38c" and loses its prefix here;
    // "38c" then equals what %x prints.
    if (t.rfind("0x", 0) == 0) t = t.substr(2);
    for (const uint16_t base : {uint16_t(0x388), uint16_t(0x384), uint16_t(0x38C), uint16_t(0x288)}) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "%x", base);
        if (t == hex) {
            s.present = true;
            s.base = base;
            return true;
        }
    }
    return false;
}

// With base 288h the translate code is 288h XOR 388h = 100h, so PORT_INT_STATUS (0B89h) answers at
// 0A89h. XOR undoes itself, so the same code turns a bus port back into its default port.
TonaluxCard::TonaluxCard(Machine& m, const TonaluxSettings& settings)
    : m_(m),
      settings_(settings),
      xlat_(uint16_t(settings.base ^ DEFAULT_BASE)),
      pcm_(m.dma, settings.dma_channel & 7, settings.dac_capacity_frames),
      block_timer_(m.scheduler, "Tonalux buffer counter", [this] {
          sync();
          reschedule();
      }) {
    // Three bits at most, so the revision fits in bits 5-7 of the interrupt control byte.
    settings_.revision &= 7;
    settings_.irq &= 15;
    // An absent card installs no callbacks or ports, and dma_sync_id_ stays -1, which tells the
    // destructor there is nothing to remove.
    if (!settings_.present) return;
    pcm_.on_block_end = [this](TimeNs) { block_end(); };
    // The DAC drives the mixer's PCM inputs; a level or path change is heard from the frame after
    // the write that made it.
    pcm_.on_frames = [this](const int16_t* left_right, size_t count, uint32_t rate_hz) {
        analog_.render_span(mixer_.inputs(), left_right, count, rate_hz);
    };
    // Frames up to now must be rendered with the old levels before the mixer changes them.
    mixer_.before_change = [this](int) { sync(); };
    m.io.install_decoder([this](uint16_t port) { return decodes(uint16_t(port ^ xlat_)); },
                         [this](uint16_t port) { return read(uint16_t(port ^ xlat_)); },
                         [this](uint16_t port, uint8_t v) { write(uint16_t(port ^ xlat_), v); });
    dma_sync_id_ = m.dma.add_sync([this] { sync(); });
}

TonaluxCard::~TonaluxCard() {
    if (dma_sync_id_ >= 0) m_.dma.remove_sync(dma_sync_id_);
}

bool TonaluxCard::decodes(uint16_t p) const {
    switch (p) {
        case PORT_INT_STATUS:
        case PORT_FILTER_CTRL:
        case PORT_INT_CTRL:
        case PORT_CROSS_CTRL:
        case PORT_RATE_TIMER:
        case PORT_BUFFER_COUNTER:
        case PORT_TIMER_CTRL:
            return true;
        case PORT_SAMPLE_SIZE:
        case PORT_PROBE_ECHO:
        case PORT_PROBE_FLAGS_A:
        case PORT_PROBE_CODE:
        case PORT_PROBE_FLAGS_B:
        case PORT_PROBE_FLAGS_C:
            return has_extended_registers();
        default:
            return Mixer::decodes(p);
    }
}

void TonaluxCard::sync() {
    // The engine goes first: its sync hands frames to the analog stage, which is then flushed.
    pcm_.sync(m_.now());
    analog_.flush();
}

uint8_t TonaluxCard::read(uint16_t p) {
    sync();
    if (Mixer::decodes(p)) return mixer_.read(p);
    switch (p) {
        case PORT_INT_STATUS:
            return status_;
        case PORT_INT_CTRL:
            return int_ctrl();
        case PORT_SAMPLE_SIZE:
            return sample_size_;
        case PORT_PROBE_ECHO:
            return uint8_t(echo_ ^ settings_.probe.echo_xor);
        case PORT_PROBE_FLAGS_A:
            return settings_.probe.flags_a;
        case PORT_PROBE_CODE:
            return settings_.probe.code;
        case PORT_PROBE_FLAGS_B:
            return settings_.probe.flags_b;
        case PORT_PROBE_FLAGS_C:
            return settings_.probe.flags_c;
        default:
            return OPEN_BUS;  // the write-only registers do not drive the bus
    }
}

void TonaluxCard::write(uint16_t p, uint8_t v) {
    // The engine's setters expect this; without it, periods already past would run under the new
    // settings.
    sync();
    if (Mixer::decodes(p)) {
        mixer_.write(p, v);
        return;
    }
    switch (p) {
        case PORT_INT_STATUS:
            status_ = 0;  // any write acknowledges
            update_line();
            break;
        case PORT_FILTER_CTRL:
            filter_ = v;
            pcm_.set_rate_gate(v & 0x40);
            pcm_.set_count_gate(v & 0x80);
            break;
        case PORT_INT_CTRL:
            ctrl_ = uint8_t(v & 0x1F);
            update_line();
            break;
        case PORT_CROSS_CTRL:
            cross_ = v;
            pcm_.set_output(v & 0x10);
            pcm_.set_mono(v & 0x20);
            pcm_.set_pcm_enable(v & 0x40);
            pcm_.set_dma_enable(v & 0x80);
            break;
        case PORT_RATE_TIMER:
            pcm_.write_counter(0, v);
            break;
        case PORT_BUFFER_COUNTER:
            pcm_.write_counter(1, v);
            break;
        case PORT_TIMER_CTRL:
            pcm_.timer_control(v);
            break;
        case PORT_SAMPLE_SIZE:
            sample_size_ = v;
            // Bit 2 is tested first, so 08h still gives 8-bit; 04h gives 16-bit and 0Ch gives
            // 12-bit.
            pcm_.set_sample_size((v & 0x04) == 0 ? SampleSize::Bits8
                                 : (v & 0x08)    ? SampleSize::Bits12
                                                 : SampleSize::Bits16);
            break;
        case PORT_PROBE_ECHO:
            echo_ = v;
            break;
        default:
            break;
    }
    // Gates, enables and counter writes can all change whether the engine wants DMA and when the
    // buffer counter runs out, so both are worked out afresh.
    m_.dma.set_dreq(pcm_.dma_channel(), pcm_.requests_dma());
    reschedule();
}

void TonaluxCard::block_end() {
    status_ |= STATUS_BLOCK;
    update_line();
}

void TonaluxCard::update_line() {
    // Enabling the interrupt while a block end is still pending raises the line at once. A second
    // block end before the acknowledge leaves the level unchanged, so nothing is sent to the
    // machine.
    const bool level = (status_ & STATUS_BLOCK) && (ctrl_ & INT_CTRL_BLOCK);
    if (level == line_) return;
    line_ = level;
    m_.raise_irq(machine_irq(), level);
}

void TonaluxCard::reschedule() {
    block_timer_.schedule_at(pcm_.next_block_end());
}

}  // namespace emu
