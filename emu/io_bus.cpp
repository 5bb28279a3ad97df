/*
 * Settles which handler decodes an I/O port: installs append to a list and wipe the per-port memo,
 * which the next access to each port refills by asking the handlers.
 */
#include "emu/io_bus.h"

#include <stdexcept>

namespace emu {

void IoBus::install(uint16_t first, uint16_t last, ReadFn read, WriteFn write) {
    install_decoder([first, last](uint16_t port) { return port >= first && port <= last; }, std::move(read),
                    std::move(write));
}

void IoBus::install_decoder(std::function<bool(uint16_t)> claims, ReadFn read, WriteFn write) {
    // Owner bytes FEh and FFh are taken, so index FDh, the 254th handler, is the last.
    if (handlers_.size() >= NOBODY) throw std::length_error("no room for another I/O handler");
    handlers_.push_back(Handler{std::move(claims), std::move(read), std::move(write)});
    forget_owners();
}

const IoBus::Handler* IoBus::look_up(uint16_t port) const {
    for (size_t i = handlers_.size(); i-- > 0;) {
        if (handlers_[i].claims(port)) {
            owner_[port] = uint8_t(i);
            return &handlers_[i];
        }
    }
    owner_[port] = NOBODY;
    return nullptr;
}

}  // namespace emu
