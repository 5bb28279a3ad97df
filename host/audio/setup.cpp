#include "host/audio/setup.h"

#include "host/files/file_identity.h"

namespace host {

std::unique_ptr<AudioFanout> make_audio_fanout(const AudioOptions& options, bool real_time,
                                               std::string& error, std::FILE* notices) {
    error = find_file_clash({{"--wav", options.wav_file, NamedFile::Use::Output},
                             {"--speakers-wav", options.speakers_wav_file, NamedFile::Use::Output}});
    if (!error.empty()) return nullptr;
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
    if (options.audio == AudioMode::Auto && real_time) {
        auto device = std::make_unique<AudioDevice>();
        std::string why;
        if (device->open(why))
            fanout->attach_device(std::move(device));
        else if (notices)
            std::fprintf(notices, "srnd: no audio device (%s); going on without sound\n", why.c_str());
    }
    return fanout;
}

}  // namespace host
