#include "emu/sound_setup.h"

namespace emu {

namespace {

// What the driver's tables point at when the machine has no card: registers nobody decodes.
struct NoCardMixer : Device {
    Mixer mixer;
};

}  // namespace

SoundHardware install_sound_hardware(Machine& m, const SoundSettings& settings) {
    TonaluxCard* card = settings.card.present ? &m.add_device<TonaluxCard>(m, settings.card) : nullptr;
    Mixer& mixer = card ? card->mixer() : m.add_device<NoCardMixer>().mixer;
    Txsound* driver = nullptr;
    if (settings.driver.loaded) {
        TxsoundSettings configured = settings.driver;
        configured.card_base = settings.card.base;
        driver = &m.add_device<Txsound>(m, configured);
    }
    return SoundHardware{mixer, driver, card};
}

}  // namespace emu
