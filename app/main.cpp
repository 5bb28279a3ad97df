#include "app/joystick.h"
#include "app/keys.h"
#include "app/options.h"
#include "app/positioning.h"
#include "app/settings.h"
#include "app/status.h"
#include "app/ticks.h"
#include "card/layer.h"
#include "pc/pc.h"
#include "stream/stream.h"

namespace {

// The console input status (DOS 0Bh): whether a key waits, without reading it.
bool app_key_waiting() {
    pc::Regs r;
    r.ax = 0x0B00;
    pc::int86(0x21, r);
    return pc::low_byte(r.ax) != 0;
}

// From the sound setup until playback starts, the card layer is open with its interrupt vector
// taken over. A console break in that window (during the calibration or the loading) closes the
// layer before the program ends, so the vector never points into a program that is gone.
void app_break_before_playback(int) {
    pcm_close();
    pc::exit(255);
}

[[noreturn]] void app_abandon_setup() {
    pc::printf("Unable to setup the sound routines!\n");
    pcm_close();
    pc::exit(255);
}

}  // namespace

void app_main(int argc, char** argv) {
    app_parse_options(argc, argv);

    const pc::SignalHandler previous_break = pc::signal(pc::SIGNAL_INTERRUPT, app_break_before_playback);
    if (!stream_setup()) app_abandon_setup();
    app_calibrate_joystick();
    stream_load_samples();
    // Without a sample store the interrupt-time refill would read from nowhere: end as a failed
    // setup ends.
    if (sample_store.is_null()) app_abandon_setup();

    pc::signal(pc::SIGNAL_INTERRUPT, pc::signal_ignore());  // from here ESC is the only way out
    pcm_start_output();
    app_show_status(STATUS_JOYSTICK | STATUS_LEVELS | STATUS_MIXER);
    for (;;) {
        if (app_key_waiting() && app_handle_key()) break;
        if (!settings.keyboard_only) {
            app_wait_ticks(1);
            app_read_joystick(settings.scale_x, settings.scale_y);
            app_position_sound(settings.mixer_source);
        }
        app_show_status(STATUS_JOYSTICK | STATUS_LEVELS);
    }
    pcm_stop();
    pcm_close();
    pc::signal(pc::SIGNAL_INTERRUPT, previous_break);
    pc::exit(0);
}
