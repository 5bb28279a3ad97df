/*
 * Models the registers and transfer cycles of an 8237 DMA controller without moving any data
 * itself. Port writes program the channels a byte at a time; cycle and software_cycle then check
 * whether a channel may run and let grant step its address and count, returning what the caller
 * needs for the transfer. For long runs, plain_cycles says how many cycles have no side effects
 * and run_plain_cycles applies them at once.
 */
#include "emu/dma8237.h"

#include "emu/io_bus.h"

namespace emu {

void Dma8237::reset() {
    for (Channel& c : ch_) c = Channel{0, 0, 0, 0, 0, false};
    dreq_ = 0;
    master_clear();
}

// Masks all four channels but leaves their addresses, counts and modes, and the DREQ levels, as
// they were; only reset clears those.
void Dma8237::master_clear() {
    command_ = 0;
    mask_ = 0x0F;
    request_ = 0;
    status_tc_ = 0;
    temporary_ = 0;
    flip_flop_ = false;
}

// The flip-flop is shared by all channels and by reads and writes: 1234h reads as 34h, then 12h,
// and a single stray access swaps the halves of the next one.
uint8_t Dma8237::read_register(int ch, bool count) {
    const uint16_t value = count ? ch_[ch].current_count : ch_[ch].current_address;
    const uint8_t byte = flip_flop_ ? uint8_t(value >> 8) : uint8_t(value);
    flip_flop_ = !flip_flop_;
    return byte;
}

void Dma8237::write_register(int ch, bool count, uint8_t value) {
    Channel& c = ch_[ch];
    // The byte goes into the base and the current register alike; each keeps its other byte.
    auto put = [this, value](uint16_t& reg) {
        reg = flip_flop_ ? uint16_t((reg & 0x00FF) | (value << 8)) : uint16_t((reg & 0xFF00) | value);
    };
    put(count ? c.base_count : c.base_address);
    put(count ? c.current_count : c.current_address);
    // A new address makes a rollover of the old one meaningless, so it must not be reported.
    if (!count) c.wrapped = false;
    flip_flop_ = !flip_flop_;
}

uint8_t Dma8237::read(uint8_t reg) {
    reg &= 0x0F;
    if (reg < 8) return read_register(reg >> 1, reg & 1);
    switch (reg) {
        case 0x08: {
            const uint8_t s = status();
            status_tc_ = 0;  // reading the status clears the terminal-count bits
            return s;
        }
        case 0x0D:
            return temporary_;
        default:
            return OPEN_BUS;
    }
}

void Dma8237::write(uint8_t reg, uint8_t value) {
    reg &= 0x0F;
    if (reg < 8) {
        write_register(reg >> 1, reg & 1, value);
        return;
    }
    const int ch = value & 3;
    const uint8_t bit = uint8_t(1 << ch);
    switch (reg) {
        case 0x08:
            command_ = value;
            break;
        case 0x09:
            if (value & 0x04)
                request_ |= bit;
            else
                request_ &= uint8_t(~bit);
            break;
        case 0x0A:
            if (value & 0x04)
                mask_ |= bit;
            else
                mask_ &= uint8_t(~bit);
            break;
        case 0x0B:
            // The low two bits only select the channel and are not part of its mode.
            ch_[ch].mode = uint8_t(value & 0xFC);
            break;
        case 0x0C:
            flip_flop_ = false;
            break;
        case 0x0D:
            master_clear();
            break;
        case 0x0E:
            mask_ = 0;
            break;
        case 0x0F:
            mask_ = uint8_t(value & 0x0F);
            break;
        default:
            break;
    }
}

bool Dma8237::serves(int channel) const {
    const int ch = channel & 3;
    if (command_ & COMMAND_DISABLE) return false;
    if (masked(ch)) return false;
    return (ch_[ch].mode & MODE_SELECT_MASK) != MODE_CASCADE;
}

void Dma8237::set_dreq(int channel, bool level) {
    const uint8_t bit = uint8_t(1 << (channel & 3));
    dreq_ = level ? uint8_t(dreq_ | bit) : uint8_t(dreq_ & ~bit);
}

Dma8237::Grant Dma8237::cycle(int channel) {
    if (!serves(channel)) return Grant{};
    return grant(channel & 3);
}

// A request made through register 09h runs even on a masked channel, unlike cycle, but the
// controller must be enabled.
Dma8237::Grant Dma8237::software_cycle(int channel) {
    const int ch = channel & 3;
    if (!(request_ & (1 << ch)) || (command_ & COMMAND_DISABLE)) return Grant{};
    if ((ch_[ch].mode & MODE_SELECT_MASK) == MODE_CASCADE) return Grant{};
    return grant(ch);
}

Dma8237::Grant Dma8237::grant(int ch) {
    Grant g;
    Channel& c = ch_[ch];
    switch (c.mode & MODE_TYPE_MASK) {
        case MODE_TYPE_WRITE:
            g.type = DmaCycle::DeviceToMemory;
            break;
        case MODE_TYPE_READ:
            g.type = DmaCycle::MemoryToDevice;
            break;
        default:
            g.type = DmaCycle::Verify;
            break;  // verify, and the type the data sheet calls illegal
    }
    g.address = c.current_address;
    // The rollover is reported one cycle late, with the first address after it: the cycle at FFFFh
    // reports nothing, and the next one, at 0000h, has wrapped set.
    g.wrapped = c.wrapped;
    c.wrapped = false;

    // The address register is 16 bits wide: it rolls over without touching the page.
    const bool decrement = c.mode & MODE_DECREMENT;
    const bool rolls_over = decrement ? c.current_address == 0x0000 : c.current_address == 0xFFFF;
    c.current_address = uint16_t(decrement ? c.current_address - 1 : c.current_address + 1);

    // Tested before the decrement, so a count of n gives n + 1 cycles: 2 runs with 2, 1 and 0, and
    // the third is terminal.
    const bool terminal = c.current_count == 0;
    c.current_count = uint16_t(c.current_count - 1);
    if (terminal) {
        g.terminal_count = true;
        const uint8_t bit = uint8_t(1 << ch);
        status_tc_ |= bit;
        request_ &= uint8_t(~bit);
        // The reload replaces the stepped address, so a rollover in this same cycle is dropped;
        // the early return also keeps the channel unmasked for the next block.
        if (c.mode & MODE_AUTO_INIT) {
            c.current_address = c.base_address;
            c.current_count = c.base_count;
            c.wrapped = false;
            return g;
        }
        mask_ |= bit;  // without auto-initialise the channel masks itself at terminal count
    }
    if (rolls_over) c.wrapped = true;
    return g;
}

uint32_t Dma8237::plain_cycles(int channel) const {
    if (!serves(channel)) return 0;
    const Channel& c = ch_[channel & 3];
    if (c.wrapped) return 0;  // the next cycle reports the rollover
    // Stops short of the cycle that rolls over or reaches terminal count, which grant has to
    // handle: address FFF0h with count 20h gives 15, with count 5 it gives 5.
    const uint32_t before_rollover =
        (c.mode & MODE_DECREMENT) ? c.current_address : uint32_t(0xFFFF - c.current_address);
    return before_rollover < c.current_count ? before_rollover : c.current_count;
}

// n must not exceed what plain_cycles returned and nothing may change the channel in between; this
// checks neither, and a larger n would pass a rollover or terminal count unnoticed.
void Dma8237::run_plain_cycles(int channel, uint32_t n) {
    Channel& c = ch_[channel & 3];
    c.current_address = uint16_t((c.mode & MODE_DECREMENT) ? c.current_address - n : c.current_address + n);
    c.current_count = uint16_t(c.current_count - n);
}

}  // namespace emu
