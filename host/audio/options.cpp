/*
 * Turns one sound option at a time, already split into name and value, into a field of
 * AudioOptions, and supplies the help text for the same options. Choices are matched word for word
 * against a fixed set, while file names and the device name are stored as given, checked only for
 * being non-empty. Problems come back as text for the caller to deal with.
 */
#include "host/audio/options.h"

#include "host/listen/hrtf.h"

namespace host {

// Returns an empty string on success and a message otherwise. Each failing branch returns before
// it assigns, so `out` then keeps what it held; an option given again overwrites its earlier
// value.
std::string read_audio_option(std::string_view name, const std::string& value, AudioOptions& out) {
    // Prefix for the options with fixed choices: --audio with the value on gives --audio: "on" is
    // not auto or none.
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
        // An empty value is refused because an empty field already means no recording.
        if (value.empty()) return std::string(name) + ": needs a FILE";
        (name == "--wav" ? out.wav_file : out.speakers_wav_file) = value;
    } else if (name == "--line-in" || name == "--hrtf" || name == "--listen-wav") {
        if (value.empty()) return std::string(name) + ": needs a FILE";
        (name == "--line-in" ? out.line_in_file
         : name == "--hrtf"  ? out.hrtf_file
                             : out.listen_wav_file) = value;
    } else if (name == "--listen") {
        if (value == "auto")
            out.listen = ListenMode::Auto;
        else if (value == "card")
            out.listen = ListenMode::Card;
        else if (value == "speakers")
            out.listen = ListenMode::Speakers;
        else if (value == "headphones")
            out.listen = ListenMode::Headphones;
        else
            return quoted + " is not auto, card, speakers or headphones";
    } else if (name == "--audio-device") {
        // The word list is stored like a device name; telling it apart (LIST_DEVICES) is left to
        // whoever reads the field.
        if (value.empty()) return std::string(name) + ": needs a NAME (or list)";
        out.device_name = value;
    } else {
        return std::string(name) + ": not a sound option";
    }
    return "";
}

// The HRTF path comes from Hrtf::DEFAULT_PATH, so the help follows that constant; the std::string
// around it lets + join the text on either side.
std::string audio_usage() {
    return "The sound:\n"
           "  --audio=auto|none   the sound (see --listen) to the audio device when the clock is real\n"
           "                      (auto; if none opens, one line says so and the run goes on silent)\n"
           "  --wav=FILE          record the card's stereo output (16-bit WAV at the card's rate)\n"
           "  --speakers-wav=FILE record the surround receiver's feeds: left, centre, right, surround\n"
           "  --decoder=active|passive  the receiver: steering toward the dominant direction like\n"
           "                      Pro Logic (active, the default) or the plain matrix (passive)\n"
           "  --line-in=FILE      play an audio file (any format libsndfile reads, looped) into the\n"
           "                      card's external line-in jack: mixer source 2 (-M2 or key 2)\n"
           "  --listen=auto|card|speakers|headphones  what the device plays: the card's stereo (for\n"
           "                      a real surround receiver), the receiver's feeds on a 4.0 or 5.1\n"
           "                      device, or binaural for headphones; auto (the default): speakers\n"
           "                      when the device has 4 or more channels, otherwise headphones\n"
           "  --hrtf=FILE         the head-related impulse responses for headphones (a SOFA file;\n"
           "                      default: " +
           std::string(Hrtf::DEFAULT_PATH) +
           ")\n"
           "  --listen-wav=FILE   record exactly what the device plays (at the card's rate)\n"
           "  --audio-device=NAME the output device, by SDL's name; list: print the names and end\n";
}

}  // namespace host
