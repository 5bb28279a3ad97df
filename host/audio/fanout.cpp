#include "host/audio/fanout.h"

namespace host {

AudioFanout::AudioFanout(DecoderMode mode) : decoder_(mode) {}

void AudioFanout::write(const int16_t* left_right, size_t frames, uint32_t rate_hz) {
    if (frames == 0 || rate_hz == 0) return;
    if (device_) device_->write(left_right, frames, rate_hz);
    if (wav_) wav_->write(left_right, frames, rate_hz);
    decoder_.set_rate(rate_hz);
    meter_.set_rate(rate_hz);
    const bool keep_feeds = feeds_taken();
    if (keep_feeds) feeds_.resize(frames * SPEAKER_COUNT);
    for (size_t i = 0; i < frames; ++i) {
        SpeakerFrame f =
            decoder_.process(float(left_right[2 * i]) / 32768.0f, float(left_right[2 * i + 1]) / 32768.0f);
        for (float& x : f) x *= FEED_GAIN;
        meter_.add(f);
        if (keep_feeds)
            for (int k = 0; k < SPEAKER_COUNT; ++k) feeds_[i * SPEAKER_COUNT + size_t(k)] = f[k];
    }
    if (speakers_wav_) speakers_wav_->write(feeds_.data(), frames, rate_hz);
    if (feeds_sink_) feeds_sink_->feeds(feeds_.data(), frames, rate_hz);
}

std::vector<std::string> AudioFanout::meter_rows() const {
    return meter_.rows(decoder_.mode() == DecoderMode::Active ? "active" : "passive");
}

bool AudioFanout::finish(std::string& error) {
    if (device_) device_->close();
    std::string problems;
    for (WavWriter* w : {wav_.get(), speakers_wav_.get()}) {
        std::string e;
        if (w && !w->finish(e)) problems += (problems.empty() ? "" : "\n") + e;
    }
    error = problems;
    return problems.empty();
}

bool AudioFanout::put_in_place(std::string& error) {
    std::string problems;
    for (WavWriter* w : {wav_.get(), speakers_wav_.get()}) {
        std::string e;
        if (w && !w->put_in_place(e)) problems += (problems.empty() ? "" : "\n") + e;
    }
    error = problems;
    return problems.empty();
}

}  // namespace host
