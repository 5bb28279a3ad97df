/*
 * Port writes select one input and then edit its level or path, so the select write must come
 * first. Both edits meet in change(), which calls before_change while the old setting is still
 * stored.
 */
#include "emu/card/mixer.h"

namespace emu {

void Mixer::reset() {
    select_ = 0;
    inputs_.fill(MixerInputSetting{0, true});
}

void Mixer::install(IoBus& bus, uint16_t port_xlat) {
    // XOR undoes itself, so the same code maps a bus port back to its default: with code 0x10,
    // 0798h gives 0788h. The handlers capture this, so the mixer must stay in place while the bus
    // can call them.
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
            return inputs_[select_].level;
        case PORT_PATH:
            return inputs_[select_].play_only ? PATH_PLAY_ONLY_BIT : 0;
        default:
            return OPEN_BUS;
    }
}

void Mixer::write(uint16_t default_port, uint8_t value) {
    switch (default_port) {
        case PORT_SELECT:
            // The mask keeps select_ within 0-15, so indexing inputs_ needs no check.
            select_ = value & SELECT_MASK;
            break;
        case PORT_LEVEL:
            change(select_, value > MAX_LEVEL ? MAX_LEVEL : value, inputs_[select_].play_only);
            break;
        case PORT_PATH:
            change(select_, inputs_[select_].level, (value & PATH_PLAY_ONLY_BIT) != 0);
            break;
        default:
            break;
    }
}

void Mixer::change(int input, uint8_t level, bool play_only) {
    MixerInputSetting& setting = inputs_[input];
    // Levels arrive already capped: writing 200 to an input at 100 stops here.
    if (level == setting.level && play_only == setting.play_only) return;
    if (before_change) before_change(input);
    setting = MixerInputSetting{level, play_only};
}

}  // namespace emu
