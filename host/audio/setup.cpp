#include "host/audio/setup.h"

#include <SDL.h>

#include "host/files/file_identity.h"

namespace host {

std::unique_ptr<AudioFanout> make_audio_fanout(const AudioOptions& options, bool real_time,
                                               std::string& error, std::FILE* notices,
                                               std::string* device_status) {
    error = find_file_clash({{"--wav", options.wav_file, NamedFile::Use::Output},
                             {"--speakers-wav", options.speakers_wav_file, NamedFile::Use::Output}});
    if (!error.empty()) return nullptr;
    std::string status;
    auto fanout = std::make_unique<AudioFanout>(options.decoder);
    if (!options.wav_file.empty()) {
        auto wav = std::make_unique<WavWriter>();
        if (!wav->open(options.wav_file, 2, error)) return nullptr;
        fanout->attach_wav(std::move(wav));
    }
    if (!options.speakers_wav_file.empty()) {
        auto wav = std::make_unique<WavWriter>();
        if (!wav->open(options.speakers_wav_file, SPEAKER_COUNT, error)) return nullptr;
        fanout->attach_speakers_wav(std::move(wav));
    }
    if (options.audio == AudioMode::None) {
        status = "no audio (--audio=none)";
    } else if (!real_time) {
        status = "no audio (virtual clock)";
    } else {
        auto device = std::make_unique<AudioDevice>();
        std::string why;
        if (device->open(why)) {
            const char* driver = SDL_GetCurrentAudioDriver();
            status = std::string("audio: ") + (driver ? driver : "device") + " " + std::to_string(device->rate_hz()) +
                     " Hz";
            fanout->attach_device(std::move(device));
        } else {
            status = "no audio: " + why;
            if (notices) std::fprintf(notices, "srnd: no audio device (%s); going on without sound\n", why.c_str());
        }
    }
    if (device_status) *device_status = status;
    return fanout;
}

}  // namespace host
