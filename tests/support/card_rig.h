// A fresh machine for the sound card layer: the Tonalux card fitted as set, TXSOUND loaded (or not)
// and reporting the card's DMA channel and IRQ, the layer's static data freshly loaded, and a trace
// of every port access the program makes.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "emu/card/tonalux.h"
#include "emu/machine.h"
#include "emu/program_runtime.h"
#include "emu/sound_setup.h"
#include "emu/trace.h"
#include "emu/txsound.h"

namespace test {

struct PortAccess {
    emu::TimeNs at;
    bool write;
    uint16_t port;
    uint8_t value;
};

// What the program did on the machine: port accesses, far calls (the callback, a chained handler),
// software interrupts.
struct LayerTrace : emu::TraceSink {
    std::vector<PortAccess> ports;
    std::vector<pc::FarPtr> far_calls;
    std::vector<uint8_t> soft_ints;

    void port_in(emu::TimeNs t, uint16_t port, uint8_t value) override {
        ports.push_back({t, false, port, value});
    }
    void port_out(emu::TimeNs t, uint16_t port, uint8_t value) override {
        ports.push_back({t, true, port, value});
    }
    void soft_int(emu::TimeNs, uint8_t n, const pc::Regs&) override { soft_ints.push_back(n); }
    void far_call(emu::TimeNs, pc::FarPtr target, const pc::Regs&) override { far_calls.push_back(target); }
    void irq(emu::TimeNs, int) override {}
    void vector(emu::TimeNs, uint8_t, pc::FarPtr) override {}
    void exit(emu::TimeNs, int) override {}

    void clear() {
        ports.clear();
        far_calls.clear();
        soft_ints.clear();
    }
    // The values written to `port`, in order.
    std::vector<uint8_t> writes_to(uint16_t port) const;
    // Every write as (port, value), in order.
    std::vector<std::pair<uint16_t, uint8_t>> writes() const;
    // Writes to any of the given ports, in order.
    std::vector<std::pair<uint16_t, uint8_t>> writes_among(std::initializer_list<uint16_t> ports) const;
    bool touched(uint16_t port) const;
    size_t reads_of(uint16_t port) const;
    // Machine time between the first two writes to `port`.
    emu::TimeNs gap_between_writes(uint16_t port) const;
};

struct CardRigSettings {
    emu::MachineSettings machine;
    emu::TonaluxSettings card;    // present at 388h: a model 2 board (revision 3) on DMA 5, IRQ 7
    emu::TxsoundSettings driver;  // loaded, with its shadow; reports the card's base, DMA and IRQ
};

class CardRig {
  public:
    explicit CardRig(const CardRigSettings& settings = {});
    CardRig(const CardRig&) = delete;
    CardRig& operator=(const CardRig&) = delete;

    // Lets machine time pass in steps of a millisecond (interrupts delivered between them) until
    // `done` holds or `limit_ns` has passed; returns whether `done` held.
    bool run_until(const std::function<bool()>& done, emu::TimeNs limit_ns = 1'000'000'000);

    // The vector of INT n as the table holds it.
    pc::FarPtr vector(uint8_t n) const { return m.vector(n); }
    pc::FarPtr handler() const;
    uint8_t pic_mask(bool slave = false) { return m.io.read(slave ? 0xA1 : 0x21); }
    uint8_t shadow(uint16_t offset) const;
    uint16_t shadow_word(uint16_t offset) const;
    // A block of DOS memory (function 48h); fails the test when DOS refuses.
    pc::FarPtr dos_block(uint32_t bytes);
    // Set up as the sound setup does it: card_init, pcm_open, a buffer of `kib` KiB in `blocks` blocks
    // carved from a DOS block twice its size, then the format.
    void open(uint16_t kib, uint16_t blocks, uint32_t rate, uint16_t channels, uint16_t bits);
    // The demo's: 64 KiB in 64 blocks, 11025 Hz stereo 16-bit.
    void open_for_demo() { open(64, 64, 11025, 1, 16); }

    emu::Machine m;
    emu::SeamBinding bind;
    emu::SoundHardware hw;
    emu::TonaluxCard* card;  // null when there is none
    emu::Txsound* driver;    // null when not loaded
    LayerTrace trace;
};

// Settings of a rig whose card sits at `base`.
CardRigSettings card_at(uint16_t base);
CardRigSettings without_driver();

// A routine of the program registered at a far address: the BlockCallback of the tests.
pc::FarPtr add_program_routine(emu::Machine& m, std::function<void()> body);

}  // namespace test
