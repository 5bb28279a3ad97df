#include "emu/sound_setup.h"

namespace emu {

namespace {

constexpr uint16_t DEFAULT_BASE = 0x388;

// The mixer stands alone on the bus until the card model composes it.
struct MixerBoard : Device {
    Mixer mixer;
};

}  // namespace

SoundHardware install_sound_hardware(Machine& m, const SoundSettings& settings) {
    Mixer& mixer = m.add_device<MixerBoard>().mixer;
    mixer.install(m.io, uint16_t(settings.card_base ^ DEFAULT_BASE));
    Txsound* driver = nullptr;
    if (settings.driver.loaded) {
        TxsoundSettings configured = settings.driver;
        configured.card_base = settings.card_base;
        driver = &m.add_device<Txsound>(m, configured);
    }
    return SoundHardware{mixer, driver};
}

}  // namespace emu
