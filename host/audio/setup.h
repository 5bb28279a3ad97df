// Builds the host's sound from the options, before the run starts: the head-related impulse
// responses are read when they are needed (a file that cannot be read is bad input), the audio
// device is opened when the clock is real and --audio=auto, and the recordings are created (a path
// that cannot be written is bad input). In virtual time machine time runs far ahead of the wall
// clock, so no device is opened; --listen-wav still records what it would have played.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "host/audio/fanout.h"
#include "host/audio/options.h"

namespace host {

// Everything but the recordings: a run reads its inputs, the SOFA file among them, before it opens
// any output. Null with a one-line message in `error` as make_audio_fanout.
std::unique_ptr<AudioFanout> set_up_audio(const AudioOptions& options, bool real_time, std::string& error,
                                          std::FILE* notices = stderr, std::string* device_status = nullptr);
// The recordings (--wav, --speakers-wav, --listen-wav) into a fanout that set_up_audio() made;
// false with the message when two name one file or one cannot be created.
bool open_recordings(const AudioOptions& options, AudioFanout& fanout, std::string& error);

// Both. Null, with a one-line message in `error`, when a file cannot be written or read, or the named
// device does not exist. A device that does not open is not an error: one line says so on `notices`
// and the run goes on without it. `device_status` (when given) gets a few words for the screen: the
// device in use and what it plays, or why there is none ("audio: pulseaudio 48000 Hz, headphones",
// "no audio: ...").
std::unique_ptr<AudioFanout> make_audio_fanout(const AudioOptions& options, bool real_time,
                                               std::string& error, std::FILE* notices = stderr,
                                               std::string* device_status = nullptr);

// --audio-device=list: SDL's output device names, one a line, on `out`; when there is none, `none`
// says so (for standard error: the list itself stays empty for a script that reads it). False with
// the reason when SDL's audio does not start.
bool list_audio_devices(std::FILE* out, std::string& error, std::string& none);

}  // namespace host
