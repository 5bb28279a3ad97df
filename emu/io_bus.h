// The ISA I/O bus: 64 Ki ports, handlers installed by range. A port nobody decodes reads 0xFF, as
// the floating data lines of an ISA bus do, and swallows writes.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

namespace emu {

constexpr uint8_t OPEN_BUS = 0xFF;

class IoBus {
  public:
    using ReadFn = std::function<uint8_t(uint16_t port)>;
    using WriteFn = std::function<void(uint16_t port, uint8_t value)>;

    IoBus() : owner_(PORTS, UNKNOWN) {}
    // Ports first..last (inclusive) go to the handlers; a later install over the same ports wins.
    void install(uint16_t first, uint16_t last, ReadFn read, WriteFn write);
    // A device whose ports are scattered (decoded by a mask) installs a predicate instead. Its
    // answer for a port is the card's wiring: the same for as long as the handler is installed.
    void install_decoder(std::function<bool(uint16_t port)> claims, ReadFn read, WriteFn write);
    void clear() {
        handlers_.clear();
        forget_owners();
    }

    uint8_t read(uint16_t port) const {
        const Handler* h = find(port);
        return h && h->read ? h->read(port) : OPEN_BUS;
    }
    void write(uint16_t port, uint8_t value) const {
        const Handler* h = find(port);
        if (h && h->write) h->write(port, value);
    }

  private:
    struct Handler {
        std::function<bool(uint16_t)> claims;
        ReadFn read;
        WriteFn write;
    };
    static constexpr size_t PORTS = 0x10000;
    static constexpr uint8_t UNKNOWN = 0xFF;  // not looked up since the last install
    static constexpr uint8_t NOBODY = 0xFE;
    // Which handler decodes each port, found by asking the handlers the first time it is used.
    const Handler* find(uint16_t port) const {
        const uint8_t owner = owner_[port];
        if (owner == UNKNOWN) return look_up(port);
        return owner == NOBODY ? nullptr : &handlers_[owner];
    }
    const Handler* look_up(uint16_t port) const;
    void forget_owners() { std::fill(owner_.begin(), owner_.end(), UNKNOWN); }
    std::vector<Handler> handlers_;
    mutable std::vector<uint8_t> owner_;  // handler index per port, NOBODY or UNKNOWN
};

}  // namespace emu
