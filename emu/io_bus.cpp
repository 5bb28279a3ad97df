#include "emu/io_bus.h"

namespace emu {

void IoBus::install(uint16_t first, uint16_t last, ReadFn read, WriteFn write) {
    install_decoder([first, last](uint16_t port) { return port >= first && port <= last; }, std::move(read),
                    std::move(write));
}

void IoBus::install_decoder(std::function<bool(uint16_t)> claims, ReadFn read, WriteFn write) {
    handlers_.push_back(Handler{std::move(claims), std::move(read), std::move(write)});
}

const IoBus::Handler* IoBus::find(uint16_t port) const {
    for (auto it = handlers_.rbegin(); it != handlers_.rend(); ++it)
        if (it->claims(port)) return &*it;
    return nullptr;
}

uint8_t IoBus::read(uint16_t port) const {
    const Handler* h = find(port);
    return h && h->read ? h->read(port) : OPEN_BUS;
}

void IoBus::write(uint16_t port, uint8_t value) const {
    const Handler* h = find(port);
    if (h && h->write) h->write(port, value);
}

}  // namespace emu
