// Builds the host's sound from the options, before the run starts: the files are created at once (a
// path that cannot be written is bad input), the audio device is opened when the clock is real and
// --audio=auto. In virtual time machine time runs far ahead of the wall clock, so no device is opened.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "host/audio/fanout.h"
#include "host/audio/options.h"

namespace host {

// Null, with a one-line message in `error`, when a file cannot be written. A device that does not
// open is not an error: one line says so on `notices` and the run goes on without it.
// `device_status` (when given) gets a few words for the screen: the device in use or why there is
// none ("audio: pulseaudio 48000 Hz", "no audio: ...").
std::unique_ptr<AudioFanout> make_audio_fanout(const AudioOptions& options, bool real_time,
                                               std::string& error, std::FILE* notices = stderr,
                                               std::string* device_status = nullptr);

}  // namespace host
