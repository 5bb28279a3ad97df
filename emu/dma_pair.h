// The AT's two 8237As and their page registers (a 74LS612):
//   00h-0Fh    the first controller: channels 0-3, byte transfers (mirrored at 10h-1Fh)
//   C0h-DFh    the second controller: channels 4-7, word transfers; its register n at C0h + 2n
//              (address line 0 is not decoded, so the odd ports mirror the even ones)
//   80h-8Fh    page registers: 87h, 83h, 81h, 82h for channels 0-3; 8Fh for 4; 8Bh, 89h, 8Ah for
//              5-7. The other ten are scratch bytes; all sixteen read back.
// Byte channels address memory at page * 64 KiB + address register. Word channels shift the word
// address register left by one and take address bit 16 up from the page (page bit 0 is not used),
// so they move words within 128 KiB pages. The address register rolls over within its page, as the
// real chips do: a buffer that crosses a boundary is played from the start of its page (wrong sound,
// and the on_page_wrap report). Addresses at or above 1 MiB reach no memory: reads see the open
// bus, writes are lost.
// Channel 4 cascades the first controller into the second: channels 0-3 are served only while the
// second controller is enabled with channel 4 unmasked in cascade mode, as the BIOS leaves it.
// A software request (the request register) is served at once, at the write, to terminal count:
// the data moves between memory and whatever answers DACK on the channel (on_dack; nothing does by
// default, so a device-to-memory transfer writes the open bus).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "emu/dma8237.h"
#include "emu/io_bus.h"
#include "emu/memory.h"

namespace emu {

class DmaPair {
  public:
    static constexpr uint8_t PAGE_PORTS[8] = {0x87, 0x83, 0x81, 0x82, 0x8F, 0x8B, 0x89, 0x8A};

    explicit DmaPair(Memory& memory) : memory_(memory) { reset(); }
    void reset();
    void install(IoBus& bus);

    // A device's request on `channel` (0-7): one byte (channels 0-3) or one word (5-7) moves
    // between memory and the device. For a memory-to-device cycle `data` receives the unit; for a
    // device-to-memory cycle the device has put its unit in `data`. NoAck when the channel is not
    // served (masked, cascade, controller disabled, channel 4, or its chips cascade closed).
    DmaCycle transfer(int channel, uint16_t& data);
    // A run of up to `max` memory-to-device units on `channel` for a device that wants that many
    // at once: the units of the plain cycles only (see Dma8237::plain_cycles), so the run never
    // ends a count or wraps within its page. Returns how many it moved into `units`; 0 when the
    // next cycle must go through transfer().
    size_t read_run(int channel, uint16_t* units, size_t max);
    // The units read_run would move now if asked for as many as there are.
    size_t run_units(int channel) const;
    // Whether a request on `channel` would be served now.
    bool serves(int channel) const;
    // A device's DREQ line on `channel` (0-7): shown in its controller's status register.
    void set_dreq(int channel, bool level) { chip(channel).set_dreq(channel & 3, level); }
    static bool is_word_channel(int channel) { return channel >= 4; }
    // The physical address of the next transfer on `channel`.
    uint32_t physical_address(int channel) const;
    uint8_t page(int channel) const { return page_[PAGE_PORTS[channel & 7] & 0x0F]; }

    // The device on `channel` in a cycle the controller started itself (a software request): it
    // takes `data` (memory to device) or puts its unit there (device to memory).
    std::function<void(int channel, DmaCycle type, uint16_t& data)> on_dack;
    // The TC pin: a transfer on `channel` ended its count.
    std::function<void(int channel)> on_terminal_count;
    // A transfer on `channel` used an address reached by rolling over within its page (the buffer
    // crossed a 64 KiB boundary on channels 0-3, a 128 KiB one on 5-7); `physical` is where it went.
    std::function<void(int channel, uint32_t physical)> on_page_wrap;
    // A device that requests DMA lazily brings itself up to now before the CPU touches the
    // controllers, so that its transfers land before the reprogramming that follows.
    // Returns an id for remove_sync.
    int add_sync(std::function<void()> sync) {
        syncs_.push_back(std::move(sync));
        return int(syncs_.size() - 1);
    }
    void remove_sync(int id) { syncs_[size_t(id)] = nullptr; }

    Dma8237 first;   // channels 0-3
    Dma8237 second;  // channels 4-7; channel 4 is the cascade

  private:
    void sync_devices() const {
        for (const auto& s : syncs_)
            if (s) s();
    }
    bool cascade_open() const;
    uint32_t physical(int channel, uint16_t address) const;
    Dma8237& chip(int channel) { return channel < 4 ? first : second; }
    // The memory side of a granted cycle, its reports and the TC pin.
    void move(int channel, const Dma8237::Grant& g, uint16_t& data);
    void serve_software_requests();

    Memory& memory_;
    uint8_t page_[16];
    std::vector<std::function<void()>> syncs_;
};

}  // namespace emu
