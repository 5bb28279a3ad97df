#include "host/audio/setup.h"

#include <sys/stat.h>

#include <algorithm>
#include <vector>

#include "host/files/file_identity.h"
#include "host/listen/response_cache.h"
#include "lazy/sdl_library.h"

namespace host {

bool open_recordings(const AudioOptions& o, AudioFanout& fanout, std::string& error) {
    struct Recording {
        const char* option;
        const std::string& path;
        unsigned channels;
    };
    const Recording recordings[] = {{"--wav", o.wav_file, 2},
                                    {"--speakers-wav", o.speakers_wav_file, SPEAKER_COUNT},
                                    {"--listen-wav", o.listen_wav_file, 0}};
    std::vector<NamedFile> outputs;
    for (const Recording& r : recordings)
        if (!r.path.empty()) outputs.push_back({r.option, r.path, NamedFile::Use::Output});
    if (!check_files_apart(outputs, error)) return false;
    for (size_t i = 0; i < std::size(recordings); ++i) {
        const Recording& r = recordings[i];
        if (r.path.empty()) continue;
        const unsigned channels = r.channels ? r.channels : fanout.listener()->channels();
        // What is heard on speakers says which speaker each channel is for.
        const uint32_t mask = r.channels      ? 0
                              : channels == 4 ? WAV_MASK_QUAD
                              : channels == 6 ? WAV_MASK_5_1
                                              : 0;
        auto wav = std::make_unique<WavWriter>();
        if (!wav->open(r.path, channels, error, mask)) return false;
        if (i == 0) fanout.attach_wav(std::move(wav));
        if (i == 1) fanout.attach_speakers_wav(std::move(wav));
        if (i == 2) fanout.attach_listen_wav(std::move(wav));
    }
    return true;
}

namespace {

// The demo's default 11025 Hz as the card's rate timer makes it (1193180 / 108, in whole Hz). The
// responses are resampled for it before the run, since that takes libmysofa a third of a second; a
// program that plays at another rate has them redone when its first frames come.
constexpr uint32_t USUAL_CARD_RATE_HZ = 11048;

// The device the run plays on, or why there is none.
struct DeviceChoice {
    std::unique_ptr<AudioDevice> device = std::make_unique<AudioDevice>();
    unsigned offered = 0;  // the channels it offers; 0 when it does not say
    bool opened = false;
    std::string status;  // why there is no device (the words for the screen)
    // What the device offers as choose_listening() takes it: 0 without one, 2 when it does not say.
    unsigned channels() const { return opened ? (offered ? offered : 2) : 0; }
};

// The set --hrtf names, identified (not yet read: a run on the card's stereo only checks it later);
// null when none is named. False with the message when the file is not there to read.
bool identify_named_hrtf(const AudioOptions& options, std::shared_ptr<Hrtf>& hrtf, std::string& error) {
    if (options.hrtf_file.empty()) return true;
    hrtf = std::make_shared<Hrtf>();
    return hrtf->identify(options.hrtf_file, error);
}

// Opens SDL's device for what is heard, as many channels as --listen wants of what it offers. False
// only when --audio-device names no device; a device that does not open leaves `choice` closed,
// saying why, with one line on `notices`.
bool open_sdl_device(const AudioOptions& options, DeviceChoice& choice, std::string& error,
                     std::FILE* notices) {
    AudioDevice& device = *choice.device;
    std::string why;
    if (device.start_sdl(why)) {
        if (!options.device_name.empty()) {
            const std::vector<std::string> names = device.output_names();
            if (std::find(names.begin(), names.end(), options.device_name) == names.end()) {
                error = "--audio-device: no output device is called \"" + options.device_name +
                        "\" (--audio-device=list shows them)";
                return false;
            }
        }
        choice.offered = device.offered_channels(options.device_name);
        const Listening wanted = choose_listening(options.listen, choice.offered ? choice.offered : 2);
        choice.opened = device.open(options.device_name, wanted.channels, why);
    }
    if (!choice.opened) {
        choice.status = "no audio: " + why;
        if (notices)
            std::fprintf(notices, "srnd: no audio device (%s); going on without sound\n", why.c_str());
    }
    return true;
}

// The device first: what it offers decides what it gets (--listen=auto). Only a real clock with
// --audio=auto plays on one.
bool choose_device(const AudioOptions& options, bool real_time, DeviceChoice& choice, std::string& error,
                   std::FILE* notices) {
    if (options.audio == AudioMode::Auto && real_time)
        return open_sdl_device(options, choice, error, notices);
    choice.status = options.audio == AudioMode::None ? "no audio (--audio=none)" : "no audio (virtual clock)";
    return true;
}

// What is heard on headphones: the named set, else the default one, resampled for the usual card
// rate. Null with the message (and how to choose otherwise, for the default set) when it cannot be.
std::unique_ptr<BinauralRenderer> make_binaural(std::shared_ptr<Hrtf> hrtf, std::string& error) {
    const bool default_set = !hrtf;
    const char* hint = " (--hrtf=FILE gives another, --listen=card the card's stereo)";
    if (default_set) {
        hrtf = std::make_shared<Hrtf>();
        if (!hrtf->identify(Hrtf::DEFAULT_PATH, error)) {
            error += hint;
            return nullptr;
        }
    }
    auto binaural = std::make_unique<BinauralRenderer>(hrtf, user_cache_dir());
    binaural->set_rate(USUAL_CARD_RATE_HZ);
    if (!binaural->error().empty()) {
        error = binaural->error() + (default_set ? hint : "");
        return nullptr;
    }
    return binaural;
}

// The few words for the screen about the device in use: its name, rate and what it plays.
std::string playing_status(const AudioDevice& device, const Listening& how) {
    const char* driver = sdl().GetCurrentAudioDriver();
    const std::string name = !device.name().empty() ? device.name() : driver ? driver : "device";
    return "audio: " + name + " " + std::to_string(device.rate_hz()) + " Hz, " + listening_label(how);
}

}  // namespace

std::unique_ptr<AudioFanout> set_up_audio(const AudioOptions& options, bool real_time, std::string& error,
                                          std::FILE* notices, std::string* device_status) {
    auto fanout = std::make_unique<AudioFanout>(options.decoder);
    std::shared_ptr<Hrtf> hrtf;
    if (!identify_named_hrtf(options, hrtf, error)) return nullptr;
    DeviceChoice choice;
    if (!choose_device(options, real_time, choice, error, notices)) return nullptr;
    const Listening how = choose_listening(options.listen, choice.channels());

    std::unique_ptr<BinauralRenderer> binaural;
    if (how.mode == ListenMode::Headphones && (choice.opened || !options.listen_wav_file.empty())) {
        binaural = make_binaural(std::move(hrtf), error);
        if (!binaural) return nullptr;
    } else if (hrtf && !hrtf->parse(error)) {
        return nullptr;  // not needed in this run, but named: a file that cannot be read is bad input
    }
    fanout->attach_listener(
        std::make_unique<Listener>(how, options.decoder, AudioFanout::FEED_GAIN, std::move(binaural)));
    if (choice.opened) {
        choice.status = playing_status(*choice.device, how);
        fanout->attach_device(std::move(choice.device));
    }
    if (device_status) *device_status = choice.status;
    return fanout;
}

std::unique_ptr<AudioFanout> make_audio_fanout(const AudioOptions& options, bool real_time,
                                               std::string& error, std::FILE* notices,
                                               std::string* device_status) {
    std::unique_ptr<AudioFanout> fanout = set_up_audio(options, real_time, error, notices, device_status);
    if (fanout && !open_recordings(options, *fanout, error)) return nullptr;
    return fanout;
}

bool list_audio_devices(std::FILE* out, std::string& error, std::string& none) {
    AudioDevice devices;
    if (!devices.start_sdl(error)) return false;
    const std::vector<std::string> names = devices.output_names();
    for (const std::string& name : names) std::fprintf(out, "%s\n", name.c_str());
    if (names.empty()) {
        const char* driver = sdl().GetCurrentAudioDriver();
        none = std::string("no audio device (SDL's ") + (driver ? driver : "audio") + " driver lists none)";
    }
    return true;
}

}  // namespace host
