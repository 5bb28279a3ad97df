// The PC's 1 MiB of real-mode memory. Addresses are 20-bit linear addresses; the vector table is at
// 0000:0000, the BIOS data area at 0040:0000, the colour text screen at B800:0000.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <new>

namespace emu {

constexpr uint32_t MEMORY_BYTES = 0x100000;
constexpr uint32_t ADDRESS_MASK = MEMORY_BYTES - 1;
constexpr uint32_t VECTOR_TABLE_BYTES = 0x400;

// Held as 16-bit words, read and written as bytes through data() (a character type may access any
// object). A word store at an even address goes to the word itself, and the compiler knows such a
// store changes no object other than a uint16_t: a loop of the program's word writes keeps the
// machine's time and state in registers, which a byte store (it may alias anything) prevents.
class Memory {
  public:
    Memory() : words_(static_cast<uint16_t*>(std::calloc(WORDS, sizeof(uint16_t)))) {
        if (!words_) throw std::bad_alloc();
    }
    void reset() { std::fill(words_.get(), words_.get() + WORDS, uint16_t(0)); }

    uint8_t read8(uint32_t addr) const { return data()[addr & ADDRESS_MASK]; }
    uint16_t read16(uint32_t addr) const { return uint16_t(read8(addr) | (read8(addr + 1) << 8)); }
    void write8(uint32_t addr, uint8_t value) {
        addr &= ADDRESS_MASK;
        data()[addr] = value;
        if (addr < VECTOR_TABLE_BYTES && on_vector_write) on_vector_write(uint8_t(addr / 4));
    }
    void write16(uint32_t addr, uint16_t value) {
        write8(addr, uint8_t(value));
        write8(addr + 1, uint8_t(value >> 8));
    }
    uint8_t* data() { return reinterpret_cast<uint8_t*>(words_.get()); }
    const uint8_t* data() const { return reinterpret_cast<const uint8_t*>(words_.get()); }
    // Word `addr / 2` for an even `addr`: its two bytes in the machine's order (the host is
    // little-endian too).
    uint16_t& word_at_even(uint32_t addr) { return words_[addr >> 1]; }

    // Called after every byte written into the vector table, with the vector number.
    std::function<void(uint8_t)> on_vector_write;

  private:
    static_assert(std::endian::native == std::endian::little);
    static constexpr size_t WORDS = MEMORY_BYTES / 2;
    struct Free {
        void operator()(uint16_t* p) const { std::free(p); }
    };
    // On the heap (a machine object stays small), zeroed by calloc: pages fresh from the system
    // come zeroed, so the pages a run never touches (most of the megabyte) are never faulted in,
    // as a vector's fill would fault every one of them at start-up.
    std::unique_ptr<uint16_t[], Free> words_;
};

}  // namespace emu
