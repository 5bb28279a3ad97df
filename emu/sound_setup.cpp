/*
 * Adds the card and the driver to the machine and returns handles to them. The mixer reference is
 * valid even without a card, because a separate mixer device takes its place.
 */
#include "emu/sound_setup.h"

#include "emu/txsound_sys.h"

namespace emu {

namespace {

// What the driver's tables point at when the machine has no card: registers nobody decodes.
struct NoCardMixer : Device {
    Mixer mixer;
};

}  // namespace

SoundHardware install_sound_hardware(Machine& m, const SoundSettings& settings, DriverCode code) {
    TonaluxCard* card = settings.card.present ? &m.add_device<TonaluxCard>(m, settings.card) : nullptr;
    Mixer& mixer = card ? card->mixer() : m.add_device<NoCardMixer>().mixer;
    SoundHardware hw{mixer, nullptr, card, {}, {}};
    if (!settings.driver.loaded) return hw;
    TxsoundSettings configured = settings.driver;
    // Overrides any base in the driver settings, so the driver programs the ports of the
    // configured card.
    configured.card_base = settings.card.base;
    if (code == DriverCode::Machine && !txsound_sys_file().empty()) {
        hw.config_sys.push_back(DeviceLine{txsound_sys_file(), txsound_config_line(configured)});
        // This path registers no entries, so entry 0's address comes from its fixed offset.
        if (configured.entry_count > 0)
            hw.mixer_level_entry = pc::far_ptr(layout::DRIVER_SEG, Txsound::FIRST_ENTRY_OFFSET);
    } else {
        hw.driver = &m.add_device<Txsound>(m, configured);
        hw.mixer_level_entry = hw.driver->entry(0);
    }
    return hw;
}

}  // namespace emu
