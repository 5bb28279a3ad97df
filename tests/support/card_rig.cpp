/*
 * Sets up an emulated machine with a sound card and its driver for the card tests, and answers
 * questions about the port accesses recorded on it. Constructing a CardRig installs the hardware,
 * starts the program and loads the card layer's image; open() then takes the layer through to a
 * set format. The trace queries go through the accesses in recorded order, so their results keep
 * that order.
 */
#include "support/card_rig.h"

#include <algorithm>

#include "card/layer.h"
#include "emu/dos/dos.h"

namespace test {

std::vector<uint8_t> LayerTrace::writes_to(uint16_t port) const {
    std::vector<uint8_t> out;
    for (const PortAccess& a : ports)
        if (a.write && a.port == port) out.push_back(a.value);
    return out;
}

std::vector<std::pair<uint16_t, uint8_t>> LayerTrace::writes() const {
    std::vector<std::pair<uint16_t, uint8_t>> out;
    for (const PortAccess& a : ports)
        if (a.write) out.emplace_back(a.port, a.value);
    return out;
}

std::vector<std::pair<uint16_t, uint8_t>> LayerTrace::writes_among(
    std::initializer_list<uint16_t> wanted) const {
    std::vector<std::pair<uint16_t, uint8_t>> out;
    for (const PortAccess& a : ports)
        if (a.write && std::find(wanted.begin(), wanted.end(), a.port) != wanted.end())
            out.emplace_back(a.port, a.value);
    return out;
}

bool LayerTrace::touched(uint16_t port) const {
    return std::any_of(ports.begin(), ports.end(), [port](const PortAccess& a) { return a.port == port; });
}

size_t LayerTrace::reads_of(uint16_t port) const {
    return size_t(std::count_if(ports.begin(), ports.end(),
                                [port](const PortAccess& a) { return !a.write && a.port == port; }));
}

// Measures from the first write to the second and ignores later ones; -1 means there were fewer
// than two.
emu::TimeNs LayerTrace::gap_between_writes(uint16_t port) const {
    std::vector<emu::TimeNs> at;
    for (const PortAccess& a : ports)
        if (a.write && a.port == port) at.push_back(a.at);
    return at.size() < 2 ? -1 : at[1] - at[0];
}

namespace {
// The driver is installed for the card's jumpers, as its configuration line would say.
emu::SoundSettings sound_for(const CardRigSettings& s) {
    emu::SoundSettings sound{s.card, s.driver};
    sound.driver.dma_channel = s.card.dma_channel;
    sound.driver.irq = s.card.irq;
    return sound;
}
}  // namespace

CardRig::CardRig(const CardRigSettings& s)
    : m(s.machine),
      bind(m),
      hw(emu::install_sound_hardware(m, sound_for(s))),
      card(hw.card),
      driver(hw.driver) {
    m.dos().start_program();
    card_load_image();
    // Attached last, so the trace holds nothing from the installation or the image load.
    m.trace = &trace;
}

// The condition is tested before the clock, so one that already holds takes no step, and one met
// by the last step still counts. The limit is looked at between steps only, so time may run past
// it.
bool CardRig::run_until(const std::function<bool()>& done, emu::TimeNs limit_ns) {
    const emu::TimeNs end = m.now() + limit_ns;
    while (!done()) {
        if (m.now() >= end) return false;
        m.step(1'000'000);
    }
    return true;
}

pc::FarPtr CardRig::handler() const {
    return pc::code_address(irq_block_handler, pc::Entry::Interrupt);
}

// The offset counts bytes, here and in shadow_word().
uint8_t CardRig::shadow(uint16_t offset) const {
    return m.memory.read8(pc::linear(layer.shadow) + offset);
}

uint16_t CardRig::shadow_word(uint16_t offset) const {
    return m.memory.read16(pc::linear(layer.shadow) + offset);
}

pc::FarPtr CardRig::dos_block(uint32_t bytes) {
    pc::Regs r;
    r.ax = 0x4800;
    // Rounds up to whole paragraphs: 100 bytes become 7, or 112 bytes.
    r.bx = uint16_t((bytes + 15) / 16);
    pc::int86(0x21, r);
    // EXPECT rather than ASSERT, which cannot be used in a function that returns a value; the test
    // goes on after a failure.
    EXPECT_FALSE(r.flags & pc::FLAG_CARRY) << "DOS gave no block of " << bytes << " bytes";
    return pc::far_ptr(r.ax, 0);
}

void CardRig::open(uint16_t kib, uint16_t blocks, uint32_t rate, uint16_t channels, uint16_t bits) {
    card_init();
    pcm_open();
    // Asks for twice the buffer's size, 32768 bytes for 16 KiB, so a stretch that crosses no 64
    // KiB boundary can be found wherever the block starts.
    const pc::FarPtr buffer = dma_carve_buffer(dos_block(uint32_t(kib) * 2048), kib);
    // A failed ASSERT leaves open() but not the test that called it.
    ASSERT_FALSE(buffer.is_null());
    ASSERT_NE(dma_set_buffer(buffer, kib, blocks), 0u);
    ASSERT_EQ(pcm_set_format(rate, channels, 0, bits), 0);
}

CardRigSettings card_at(uint16_t base) {
    CardRigSettings s;
    s.card.base = base;
    return s;
}

CardRigSettings without_driver() {
    CardRigSettings s;
    s.driver.loaded = false;
    return s;
}

pc::FarPtr add_program_routine(emu::Machine& m, std::function<void()> body) {
    // The body is moved into the routine, which is called after this function has returned.
    return m.add_routine(emu::Owner::Program, emu::layout::PROGRAM_CODE_SEG, "test routine",
                         [body = std::move(body)](pc::Regs&) { body(); });
}

}  // namespace test
