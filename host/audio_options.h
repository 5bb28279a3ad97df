// The host's sound options:
//   --audio=auto|none          auto (the default): the card's output to the default audio device
//                              when the clock is real; none: no device
//   --wav=FILE                 the card's stereo output, 16-bit, at its rate
//   --speakers-wav=FILE        the surround receiver's feeds: left, centre, right, surround
//   --decoder=active|passive   the receiver's matrix (active, the default, steers like Pro Logic)
#pragma once

#include <string>

#include "host/surround_decoder.h"

namespace CLI {
class App;
}

namespace host {

enum class AudioMode { Auto, None };

struct AudioOptions {
    AudioMode audio = AudioMode::Auto;
    std::string wav_file;           // empty: no recording
    std::string speakers_wav_file;  // empty: no recording
    // Active by default: the passive matrix keeps every sound within 3 dB on the neighbouring
    // speakers, so the meter would hardly show a sound moving between left, centre and right.
    DecoderMode decoder = DecoderMode::Active;
};

// Adds the four options to `app`, parsed straight into `out`.
void add_audio_options(CLI::App& app, AudioOptions& out);

}  // namespace host
