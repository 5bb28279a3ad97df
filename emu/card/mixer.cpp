#include "emu/card/mixer.h"

namespace emu {

void Mixer::reset() {
    select_ = 0;
    for (int i = 0; i < INPUTS; ++i) {
        level_[i] = 0;
        path_[i] = MixerPath::PlayOnly;
    }
}

void Mixer::install(IoBus& bus, uint16_t port_xlat) {
    bus.install_decoder(
        [port_xlat](uint16_t port) { return decodes(uint16_t(port ^ port_xlat)); },
        [this, port_xlat](uint16_t port) { return read(uint16_t(port ^ port_xlat)); },
        [this, port_xlat](uint16_t port, uint8_t value) { write(uint16_t(port ^ port_xlat), value); });
}

uint8_t Mixer::read(uint16_t default_port) const {
    switch (default_port) {
        case PORT_SELECT:
            return select_;
        case PORT_LEVEL:
            return level_[select_];
        case PORT_PATH:
            return path_[select_] == MixerPath::PlayOnly ? PATH_PLAY_ONLY_BIT : 0;
        default:
            return OPEN_BUS;
    }
}

void Mixer::write(uint16_t default_port, uint8_t value) {
    switch (default_port) {
        case PORT_SELECT:
            select_ = value & SELECT_MASK;
            break;
        case PORT_LEVEL:
            change(select_, value > MAX_LEVEL ? MAX_LEVEL : value, path_[select_]);
            break;
        case PORT_PATH:
            change(select_, level_[select_],
                   (value & PATH_PLAY_ONLY_BIT) ? MixerPath::PlayOnly : MixerPath::PlayRecord);
            break;
        default:
            break;
    }
}

void Mixer::change(int input, uint8_t level, MixerPath path) {
    if (level == level_[input] && path == path_[input]) return;
    if (before_change) before_change(input);
    level_[input] = level;
    path_[input] = path;
}

}  // namespace emu
