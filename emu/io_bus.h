// The ISA I/O bus: 64 Ki ports, handlers installed by range. A port nobody decodes reads 0xFF, as
// the floating data lines of an ISA bus do, and swallows writes.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace emu {

constexpr uint8_t OPEN_BUS = 0xFF;

class IoBus {
public:
    using ReadFn = std::function<uint8_t(uint16_t port)>;
    using WriteFn = std::function<void(uint16_t port, uint8_t value)>;

    // Ports first..last (inclusive) go to the handlers; a later install over the same ports wins.
    void install(uint16_t first, uint16_t last, ReadFn read, WriteFn write);
    // A device whose ports are scattered (decoded by a mask) installs a predicate instead.
    void install_decoder(std::function<bool(uint16_t port)> claims, ReadFn read, WriteFn write);
    void clear() { handlers_.clear(); }

    uint8_t read(uint16_t port) const;
    void write(uint16_t port, uint8_t value) const;

private:
    struct Handler {
        std::function<bool(uint16_t)> claims;
        ReadFn read;
        WriteFn write;
    };
    const Handler* find(uint16_t port) const;
    std::vector<Handler> handlers_;
};

}  // namespace emu
