/*
 * Opens the resident driver, then sends it the four fixed level settings in table order; without a
 * driver no level is sent and the result is 0.
 */
#include "driver/driver.h"
#include "pc/pc.h"
#include "stream/stream.h"

const MixerPresetCall MIXER_PRESET[MIXER_PRESET_CALLS] = {
    {100, MIXER_PATH_PLAY_ONLY, 6},
    {100, MIXER_PATH_PLAY_ONLY, 13},
    {100, MIXER_PATH_PLAY_RECORD, 2},
    {100, MIXER_PATH_PLAY_RECORD, 9},
};

uint16_t stream_mixer_preset() {
    if (!drv_open()) {
        pc::printf("Cannot find TXSOUND.SYS\n");
        return 0;
    }
    for (const MixerPresetCall& call : MIXER_PRESET) drv_set_mixer_level(call.level, call.path, call.input);
    return 0xFFFF;
}
