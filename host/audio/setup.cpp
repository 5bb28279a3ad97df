#include "host/audio/setup.h"

#include <sys/stat.h>

namespace host {

namespace {

bool same_file(const std::string& a, const std::string& b) {
    struct stat sa {
    }, sb{};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

}  // namespace

std::unique_ptr<AudioFanout> make_audio_fanout(const AudioOptions& options, bool real_time,
                                               std::string& error, std::FILE* notices) {
    auto fanout = std::make_unique<AudioFanout>(options.decoder);
    if (!options.wav_file.empty()) {
        auto wav = std::make_unique<WavWriter>();
        if (!wav->open(options.wav_file, 2, error)) return nullptr;
        fanout->attach_wav(std::move(wav));
    }
    if (!options.speakers_wav_file.empty()) {
        if (!options.wav_file.empty() && same_file(options.wav_file, options.speakers_wav_file)) {
            error = "--wav and --speakers-wav name the same file \"" + options.speakers_wav_file + "\"";
            return nullptr;
        }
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
