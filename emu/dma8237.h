// Intel 8237A DMA controller, one chip of four channels. Register numbers (the AT puts the first
// controller's register n at port n, the second's at port C0h + 2n):
//   0, 2, 4, 6  channel 0-3 address   read: current address; write: base and current address
//   1, 3, 5, 7  channel 0-3 count     read: current count; write: base and current count (transfers
//               minus one); both as low byte then high byte through the byte-pointer flip-flop
//   8   read: status (bits 0-3 terminal count reached since the last read, bits 4-7 requests: a
//       device's DREQ line or a software request)
//       write: command (bit 2 disables the controller)
//   9   write: request register (bits 0-1 channel, bit 2 set/clear the software request)
//   0Ah write: single mask (bits 0-1 channel, bit 2 set = masked)
//   0Bh write: mode (bits 0-1 channel, 2-3 transfer type, 4 auto-initialise, 5 decrement, 6-7 mode)
//   0Ch write: clear the byte-pointer flip-flop
//   0Dh read: temporary register; write: master clear
//   0Eh write: clear all four mask bits
//   0Fh write: all four mask bits at once
// Reads of write-only registers are not driven by the chip and return the open bus (FFh).
// The chip works in its own 16-bit units; the pair around it (DmaPair) adds the page and moves the
// data. Every mode but cascade serves one transfer per device request (single-transfer behaviour).
// A software request is not masked and runs its channel to terminal count, which clears it (the
// data sheet asks for block mode; the other modes are served the same way).
// Not modelled: memory-to-memory transfers (command bit 0), compressed timing, extended write,
// rotating priority (channels are served in their fixed order) and the DREQ/DACK sense bits; the
// temporary register reads 0.
#pragma once

#include <cstdint>

namespace emu {

// What one DMA cycle did, as the mode register's transfer type names it.
enum class DmaCycle : uint8_t {
    NoAck,           // not granted: channel masked, in cascade mode, or the controller disabled
    Verify,          // addresses and count step, no data moves
    DeviceToMemory,  // "write transfer": the device's data is written to memory (recording)
    MemoryToDevice,  // "read transfer": memory is read and given to the device (playback)
};

class Dma8237 {
  public:
    // Mode register fields.
    static constexpr uint8_t MODE_TYPE_MASK = 0x0C;
    static constexpr uint8_t MODE_TYPE_VERIFY = 0x00;
    static constexpr uint8_t MODE_TYPE_WRITE = 0x04;  // device to memory
    static constexpr uint8_t MODE_TYPE_READ = 0x08;   // memory to device
    static constexpr uint8_t MODE_AUTO_INIT = 0x10;
    static constexpr uint8_t MODE_DECREMENT = 0x20;
    static constexpr uint8_t MODE_SELECT_MASK = 0xC0;
    static constexpr uint8_t MODE_CASCADE = 0xC0;
    static constexpr uint8_t COMMAND_DISABLE = 0x04;

    Dma8237() { reset(); }
    // Power-on: a master clear, and every channel register and mode zero.
    void reset();
    // The master clear command: command, status, request and temporary registers and the flip-flop
    // cleared, all four channels masked; addresses, counts and modes are kept.
    void master_clear();

    uint8_t read(uint8_t reg);
    void write(uint8_t reg, uint8_t value);

    // One granted cycle on `channel` (0-3).
    struct Grant {
        DmaCycle type = DmaCycle::NoAck;
        uint16_t address = 0;         // the address register's value for this cycle
        bool terminal_count = false;  // this cycle ended the count (the TC pin pulsed)
        bool wrapped = false;         // the previous cycle rolled the address register over
    };
    Grant cycle(int channel);
    // Whether a device's request on `channel` would be granted now.
    bool serves(int channel) const;
    // Cycles on `channel` (0-3) that would only step the address and the count: granted, before
    // the terminal count and before the address register rolls over. A device that moves a run of
    // units asks this, then runs them at once with run_plain_cycles; the cycle that ends the
    // count or rolls the address goes through cycle() alone.
    uint32_t plain_cycles(int channel) const;
    // What `n` calls of cycle() do when they are all plain (n <= plain_cycles).
    void run_plain_cycles(int channel, uint32_t n);
    // A granted cycle for the software request of `channel`, which the mask does not hold back.
    Grant software_cycle(int channel);
    // The DREQ input of `channel` (0-3), as the device on it drives it; seen in the status register.
    void set_dreq(int channel, bool level);
    uint8_t software_requests() const { return request_; }

    // State, as the data sheet names it (for the pair, the devices and tests).
    uint16_t base_address(int ch) const { return ch_[ch & 3].base_address; }
    uint16_t current_address(int ch) const { return ch_[ch & 3].current_address; }
    uint16_t base_count(int ch) const { return ch_[ch & 3].base_count; }
    uint16_t current_count(int ch) const { return ch_[ch & 3].current_count; }
    uint8_t mode(int ch) const { return ch_[ch & 3].mode; }
    bool masked(int ch) const { return (mask_ >> (ch & 3)) & 1; }
    uint8_t mask() const { return mask_; }
    uint8_t command() const { return command_; }
    uint8_t status() const { return uint8_t(status_tc_ | ((request_ | dreq_) << 4)); }  // without clearing
    bool flip_flop() const { return flip_flop_; }

  private:
    struct Channel {
        uint16_t base_address, current_address, base_count, current_count;
        uint8_t mode;
        bool wrapped;  // the last cycle rolled the current address over within its page
    };
    uint8_t read_register(int ch, bool count);
    void write_register(int ch, bool count, uint8_t value);
    Grant grant(int ch);

    Channel ch_[4];
    uint8_t command_;
    uint8_t mask_;       // bit n: channel n masked
    uint8_t request_;    // software requests, bit n for channel n
    uint8_t dreq_;       // the DREQ input pins, bit n for channel n (not cleared by a reset)
    uint8_t status_tc_;  // bit n: channel n reached terminal count since the status was read
    uint8_t temporary_;
    bool flip_flop_;  // false: the next byte is the low byte
};

}  // namespace emu
