/*
 * Registers the sound options with CLI11, so that parsing the command line writes straight into
 * the caller's AudioOptions. The file names are bound to their strings, the two worded options go
 * through callbacks that turn a word into an enum value, and an option that is not given leaves
 * its field's default.
 */
#include "host/audio_options.h"

#include <CLI/CLI.hpp>

namespace host {

// `out` must outlive the parsing of `app`: the options keep pointers and references to it.
void add_audio_options(CLI::App& app, AudioOptions& out) {
    AudioOptions* o = &out;
    app.add_option_function<std::string>(
           "--audio",
           [o](const std::string& v) { o->audio = v == "none" ? AudioMode::None : AudioMode::Auto; },
           "auto (the default): the card's output to the default audio device when the clock is real "
           "(if none opens, one line on standard error and the run goes on silent); none: no device")
        ->check(CLI::IsMember({"auto", "none"}))
        ->option_text("auto|none");
    app.add_option("--wav", out.wav_file,
                   "Record the card's stereo output to FILE (16-bit WAV at the card's rate)")
        ->option_text("FILE");
    app.add_option("--speakers-wav", out.speakers_wav_file,
                   "Record the surround receiver's four feeds to FILE (16-bit WAV; channels left, centre, "
                   "right, surround)")
        ->option_text("FILE");
    app.add_option_function<std::string>(
           "--decoder",
           [o](const std::string& v) {
               // The check below runs first and admits two words only, so whatever is not passive
               // is active.
               o->decoder = v == "passive" ? DecoderMode::Passive : DecoderMode::Active;
           },
           "The surround receiver: active (the default; steers toward the dominant direction like Pro Logic) "
           "or passive (the plain matrix)")
        ->check(CLI::IsMember({"active", "passive"}))
        ->option_text("active|passive");
}

}  // namespace host
