// The host's sound options (their entries in host/option_table.cpp):
//   --audio=auto|none          auto (the default): the sound (see --listen) to the audio device
//                              when the clock is real; none: no device
//   --wav=FILE                 the card's stereo output, 16-bit, at its rate
//   --speakers-wav=FILE        the surround receiver's feeds: left, centre, right, surround
//   --decoder=active|passive   the receiver's matrix (active, the default, steers like Pro Logic)
//   --line-in=FILE             an audio file played into the card's external line-in jack
//   --listen=auto|card|speakers|headphones   what the device plays (host/listen/listening.h)
//   --hrtf=FILE                the SOFA file of head-related impulse responses for headphones
//   --listen-wav=FILE          exactly what the device is given, at the card's rate
//   --audio-device=NAME|list   SDL's output device by name (list: print the names and end)
#pragma once

#include <string>

#include "host/listen/listening.h"
#include "host/receiver/surround_decoder.h"

namespace host {

enum class AudioMode { Auto, None };

struct AudioOptions {
    AudioMode audio = AudioMode::Auto;
    std::string wav_file;           // empty: no recording
    std::string speakers_wav_file;  // empty: no recording
    // Active by default: the passive matrix keeps every sound within 3 dB on the neighbouring
    // speakers, so the meter would hardly show a sound moving between left, centre and right.
    DecoderMode decoder = DecoderMode::Active;
    std::string line_in_file;  // empty: nothing plugged into the external line-in
    ListenMode listen = ListenMode::Auto;
    std::string hrtf_file;        // empty: libmysofa's default set
    std::string listen_wav_file;  // empty: no recording
    std::string device_name;      // empty: SDL's default output device; "list": list them
};

constexpr const char* LIST_DEVICES = "list";

}  // namespace host
