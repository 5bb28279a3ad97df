// The PC's 1 MiB of real-mode memory. Addresses are 20-bit linear addresses; the vector table is at
// 0000:0000, the BIOS data area at 0040:0000, the colour text screen at B800:0000.
#pragma once

#include <vector>
#include <algorithm>
#include <cstdint>
#include <functional>

namespace emu {

constexpr uint32_t MEMORY_BYTES = 0x100000;
constexpr uint32_t ADDRESS_MASK = MEMORY_BYTES - 1;
constexpr uint32_t VECTOR_TABLE_BYTES = 0x400;

class Memory {
public:
    Memory() : bytes_(MEMORY_BYTES, 0) {}
    void reset() { std::fill(bytes_.begin(), bytes_.end(), uint8_t(0)); }

    uint8_t read8(uint32_t addr) const { return bytes_[addr & ADDRESS_MASK]; }
    uint16_t read16(uint32_t addr) const { return uint16_t(read8(addr) | (read8(addr + 1) << 8)); }
    void write8(uint32_t addr, uint8_t value) {
        addr &= ADDRESS_MASK;
        bytes_[addr] = value;
        if (addr < VECTOR_TABLE_BYTES && on_vector_write) on_vector_write(uint8_t(addr / 4));
    }
    void write16(uint32_t addr, uint16_t value) {
        write8(addr, uint8_t(value));
        write8(addr + 1, uint8_t(value >> 8));
    }
    uint8_t* data() { return bytes_.data(); }
    const uint8_t* data() const { return bytes_.data(); }

    // Called after every byte written into the vector table, with the vector number.
    std::function<void(uint8_t)> on_vector_write;

private:
    std::vector<uint8_t> bytes_;  // on the heap: a machine object stays small
};

}  // namespace emu
