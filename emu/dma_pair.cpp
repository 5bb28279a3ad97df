/*
 * Joins two DMA controllers and their page registers into one set of channels and moves the data
 * between memory and devices. Port writes set up the chips; a device then calls transfer() for one
 * unit, or read_run() for a batch of playback units that need no special handling. Both turn a
 * chip's 16-bit address into a physical one through physical(). Software requests have no device
 * call behind them, so they are run to their end straight after a controller write. The first
 * controller gets through only while the second's channel 0 is open as a cascade.
 */
#include "emu/dma_pair.h"

#include <bit>
#include <cstring>

namespace emu {

void DmaPair::reset() {
    // A chip reset masks its four channels, so the cascade is closed too until the program sets it
    // up again.
    first.reset();
    second.reset();
    for (uint8_t& p : page_) p = 0;
}

void DmaPair::install(IoBus& bus) {
    // The mask makes the 16 registers appear twice, at 00h and again at 10h. In these handlers
    // sync_devices() comes before the register is read or changed, and software requests are
    // served only after the write has taken effect.
    bus.install(
        0x00, 0x1F,
        [this](uint16_t port) {
            sync_devices();
            return first.read(uint8_t(port & 0x0F));
        },
        [this](uint16_t port, uint8_t v) {
            sync_devices();
            first.write(uint8_t(port & 0x0F), v);
            serve_software_requests();
        });
    // The registers sit two ports apart: D0h gives (D0h - C0h) >> 1 = 8, and D1h reaches the same
    // register.
    bus.install(
        0xC0, 0xDF,
        [this](uint16_t port) {
            sync_devices();
            return second.read(uint8_t((port - 0xC0) >> 1));
        },
        [this](uint16_t port, uint8_t v) {
            sync_devices();
            second.write(uint8_t((port - 0xC0) >> 1), v);
            serve_software_requests();
        });
    // Page writes do not call serve_software_requests(), as no page value decides whether a
    // request is granted.
    bus.install(
        0x80, 0x8F,
        [this](uint16_t port) {
            sync_devices();
            return page_[port & 0x0F];
        },
        [this](uint16_t port, uint8_t v) {
            sync_devices();
            page_[port & 0x0F] = v;
        });
}

bool DmaPair::cascade_open() const {
    return !(second.command() & Dma8237::COMMAND_DISABLE) && !second.masked(0) &&
           (second.mode(0) & Dma8237::MODE_SELECT_MASK) == Dma8237::MODE_CASCADE;
}

bool DmaPair::serves(int channel) const {
    // Channel 4 is the cascade input itself, so no device can be served on it.
    if (channel < 0 || channel > 7 || channel == 4) return false;
    if (channel < 4) return cascade_open() && first.serves(channel);
    return second.serves(channel);
}

uint32_t DmaPair::physical(int channel, uint16_t address) const {
    // The ISA bus has 24 address lines; the AT's page registers drive A16-A23.
    const uint32_t pg = page(channel);
    // Page 12h with address 3456h gives 123456h on a byte channel. A word channel counts in words,
    // so address bit 15 becomes A16 and the page's bit 0 is dropped: page 13h with address 8000h
    // gives 120000h | 10000h = 130000h.
    if (!is_word_channel(channel)) return ((pg << 16) | address) & 0xFFFFFF;
    return (((pg & 0xFE) << 16) | (uint32_t(address) << 1)) & 0xFFFFFF;
}

uint32_t DmaPair::physical_address(int channel) const {
    const Dma8237& controller = channel < 4 ? first : second;
    return physical(channel, controller.current_address(channel & 3));
}

DmaCycle DmaPair::transfer(int channel, uint16_t& data) {
    // A refused request returns before the chip is stepped, leaving `data`, the address and the
    // count as they were.
    if (!serves(channel)) return DmaCycle::NoAck;
    const Dma8237::Grant g = chip(channel).cycle(channel & 3);
    move(channel, g, data);
    return g.type;
}

void DmaPair::serve_software_requests() {
    // Any write may let a pending request through (the request itself, an enabling command, the
    // cascade unmasked). Fixed priority: the first controller comes in on channel 4, the second's
    // highest, and within each the lowest channel first. A software request is not held back by
    // its own channel's mask, but the first controller needs the cascade to get the bus.
    if (!first.software_requests() && !second.software_requests()) return;
    for (int channel = cascade_open() ? 0 : 4; channel < 8; ++channel) {
        Dma8237& c = chip(channel);
        const int ch = channel & 3;
        while (c.software_requests() & (1 << ch)) {
            const Dma8237::Grant g = c.software_cycle(ch);
            // The request bit stays set when a cycle is refused, so without this break the loop
            // would never end.
            if (g.type == DmaCycle::NoAck) break;
            uint16_t data = is_word_channel(channel) ? 0xFFFF : 0x00FF;  // the undriven bus
            // The callback comes before move() when the device is the source, and after it when
            // memory is, once `data` holds the bytes read.
            if (g.type == DmaCycle::DeviceToMemory && on_dack) on_dack(channel, g.type, data);
            move(channel, g, data);
            if (g.type == DmaCycle::MemoryToDevice && on_dack) on_dack(channel, g.type, data);
        }
    }
}

void DmaPair::move(int channel, const Dma8237::Grant& g, uint16_t& data) {
    const uint32_t at = physical(channel, g.address);
    // The wrap is reported before this cycle's data moves, with the address already rolled over;
    // the terminal count is reported last, after the data is in place. Verify cycles move nothing
    // but still report both.
    if (g.wrapped && on_page_wrap) on_page_wrap(channel, at);

    const int bytes = is_word_channel(channel) ? 2 : 1;
    if (g.type == DmaCycle::MemoryToDevice) {
        data = 0;
        for (int i = 0; i < bytes; ++i) {
            const uint32_t a = at + uint32_t(i);
            // Past the end of memory, reads give the open bus and writes are dropped. Words go low
            // byte first: 34h, 12h becomes 1234h.
            const uint8_t b = a < MEMORY_BYTES ? memory_.read8(a) : OPEN_BUS;
            data = uint16_t(data | (b << (8 * i)));
        }
    } else if (g.type == DmaCycle::DeviceToMemory) {
        for (int i = 0; i < bytes; ++i) {
            const uint32_t a = at + uint32_t(i);
            if (a < MEMORY_BYTES) memory_.write8(a, uint8_t(data >> (8 * i)));
        }
    }
    if (g.terminal_count && on_terminal_count) on_terminal_count(channel);
}

size_t DmaPair::run_units(int channel) const {
    if (!serves(channel)) return 0;
    const Dma8237& chip = channel < 4 ? first : second;
    const int ch = channel & 3;
    // Only memory-to-device channels can be batched. A 0 here does not mean the channel is
    // blocked: transfer() may still serve it.
    if ((chip.mode(ch) & Dma8237::MODE_TYPE_MASK) != Dma8237::MODE_TYPE_READ) return 0;
    return chip.plain_cycles(ch);
}

// Returns how many units it stored, at most `max`, which can be fewer than asked. No callback is
// made here; the cycle that ends the count is left to transfer().
size_t DmaPair::read_run(int channel, uint16_t* units, size_t max) {
    const size_t plain = run_units(channel);
    const size_t n = plain < max ? plain : max;
    if (n == 0) return 0;
    Dma8237& chip = channel < 4 ? first : second;
    const int ch = channel & 3;
    const bool word = is_word_channel(channel);
    const bool down = chip.mode(ch) & Dma8237::MODE_DECREMENT;
    const uint16_t address = chip.current_address(ch);
    // Within the run the address register does not roll over: the page stays and the units lie
    // one after another from the first one's place.
    const uint32_t first_at = physical(channel, address);
    const uint32_t bytes = word ? 2 : 1;
    // This is the highest byte touched. Counting down, that is in the first unit: three words from
    // 2000h lie at 2000h, 1FFEh and 1FFCh, so it is 2001h. The test below also needs first_at to
    // be at least 4 there, or the pointer would run below the start of memory.
    const uint32_t last_at =
        down ? first_at + bytes - 1 : first_at + uint32_t(n) * bytes - 1;  // its last byte
    if (n > 0 && last_at < MEMORY_BYTES && (!down || first_at >= uint32_t(n - 1) * bytes)) {
        const uint8_t* mem = memory_.data() + first_at;
        if (down) {
            for (size_t i = 0; i < n; ++i) {
                const uint8_t* p = mem - i * bytes;
                units[i] = word ? uint16_t(p[0] | (p[1] << 8)) : p[0];
            }
        } else if (!word) {
            for (size_t i = 0; i < n; ++i) units[i] = mem[i];
        } else if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(units, mem, 2 * n);  // the words as they lie, low byte first
        } else {
            for (size_t i = 0; i < n; ++i) units[i] = uint16_t(mem[2 * i] | (mem[2 * i + 1] << 8));
        }
        // The chip is stepped only after the units are read, as one jump of `n` cycles.
        chip.run_plain_cycles(ch, uint32_t(n));
        return n;
    }
    // Reached when part of the run lies outside memory: each byte is then tested on its own, so
    // the units inside still read properly.
    for (size_t i = 0; i < n; ++i) {
        const uint32_t a = physical(channel, uint16_t(down ? address - i : address + i));
        if (word) {
            const uint8_t lo = a < MEMORY_BYTES ? memory_.read8(a) : OPEN_BUS;
            const uint8_t hi = a + 1 < MEMORY_BYTES ? memory_.read8(a + 1) : OPEN_BUS;
            units[i] = uint16_t(lo | (hi << 8));
        } else {
            units[i] = a < MEMORY_BYTES ? memory_.read8(a) : OPEN_BUS;
        }
    }
    chip.run_plain_cycles(ch, uint32_t(n));
    return n;
}

}  // namespace emu
