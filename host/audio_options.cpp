#include "host/audio_options.h"

#include <CLI/CLI.hpp>
#include <map>

namespace host {

void add_audio_options(CLI::App& app, AudioOptions& out) {
    const std::map<std::string, AudioMode> audio_modes{{"auto", AudioMode::Auto}, {"none", AudioMode::None}};
    const std::map<std::string, DecoderMode> decoder_modes{{"active", DecoderMode::Active},
                                                           {"passive", DecoderMode::Passive}};
    app.add_option("--audio", out.audio,
                   "auto (the default): the card's output to the default audio device when the clock is real "
                   "(if none opens, one line on standard error and the run goes on silent); none: no device")
        ->transform(CLI::CheckedTransformer(audio_modes))
        ->option_text("auto|none");
    app.add_option("--wav", out.wav_file, "Record the card's stereo output to FILE (16-bit WAV at the card's rate)")
        ->option_text("FILE");
    app.add_option("--speakers-wav", out.speakers_wav_file,
                   "Record the surround receiver's four feeds to FILE (16-bit WAV; channels left, centre, "
                   "right, surround)")
        ->option_text("FILE");
    app.add_option("--decoder", out.decoder,
                   "The surround receiver: active (the default; steers toward the dominant direction like "
                   "Pro Logic) or passive (the plain matrix)")
        ->transform(CLI::CheckedTransformer(decoder_modes))
        ->option_text("active|passive");
}

}  // namespace host
