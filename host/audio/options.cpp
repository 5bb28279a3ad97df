#include "host/audio/options.h"

namespace host {

std::string read_audio_option(std::string_view name, const std::string& value, AudioOptions& out) {
    const std::string quoted = std::string(name) + ": \"" + value + "\"";
    if (name == "--audio") {
        if (value == "auto")
            out.audio = AudioMode::Auto;
        else if (value == "none")
            out.audio = AudioMode::None;
        else
            return quoted + " is not auto or none";
    } else if (name == "--decoder") {
        if (value == "active")
            out.decoder = DecoderMode::Active;
        else if (value == "passive")
            out.decoder = DecoderMode::Passive;
        else
            return quoted + " is not active or passive";
    } else if (name == "--wav" || name == "--speakers-wav") {
        if (value.empty()) return std::string(name) + ": needs a FILE";
        (name == "--wav" ? out.wav_file : out.speakers_wav_file) = value;
    } else if (name == "--line-in") {
        if (value.empty()) return std::string(name) + ": needs a FILE";
        out.line_in_file = value;
    } else {
        return std::string(name) + ": not a sound option";
    }
    return "";
}

std::string audio_usage() {
    return "The sound:\n"
           "  --audio=auto|none   the card's output to the default audio device when the clock is real\n"
           "                      (auto; if none opens, one line says so and the run goes on silent)\n"
           "  --wav=FILE          record the card's stereo output (16-bit WAV at the card's rate)\n"
           "  --speakers-wav=FILE record the surround receiver's feeds: left, centre, right, surround\n"
           "  --decoder=active|passive  the receiver: steering toward the dominant direction like\n"
           "                      Pro Logic (active, the default) or the plain matrix (passive)\n"
           "  --line-in=FILE      play an audio file (any format libsndfile reads, looped) into the\n"
           "                      card's external line-in jack: mixer source 2 (-M2 or key 2)\n";
}

}  // namespace host
