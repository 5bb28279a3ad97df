#include "host/audio/fanout.h"

namespace host {

AudioFanout::AudioFanout(DecoderMode mode) : decoder_(mode) {}

void AudioFanout::write(const int16_t* left_right, size_t frames, uint32_t rate_hz) {
    if (frames == 0 || rate_hz == 0) return;
    if (wav_) wav_->write(left_right, frames, rate_hz);
    feeds_.resize(frames);
    if (feeds_consumed()) {
        decoder_.set_rate(rate_hz);
        meter_.set_rate(rate_hz);
        decoder_.process(left_right, frames, feeds_.data(), FEED_GAIN);
        if (meter_shown_) meter_.add(feeds_.data(), frames);
    }
    if (speakers_wav_) speakers_wav_->write(reinterpret_cast<const float*>(feeds_.data()), frames, rate_hz);
    if (feeds_sink_) feeds_sink_->feeds(reinterpret_cast<const float*>(feeds_.data()), frames, rate_hz);
    if (listener_ && (device_ || listen_wav_)) {
        const float* heard = listener_->render(left_right, feeds_.data(), frames, rate_hz);
        if (device_) device_->write(heard, frames, rate_hz);
        if (listen_wav_) listen_wav_->write(heard, frames, rate_hz);
    }
}

bool AudioFanout::feeds_taken() const {
    const bool heard = listener_ && (device_ || listen_wav_) && needs_receiver(listener_->listening().mode);
    return heard || speakers_wav_ || feeds_sink_;
}

std::vector<std::string> AudioFanout::meter_rows() const {
    const std::string heard = listener_ && (device_ || listen_wav_) ? listening_label(listener_->listening()) : "silent";
    return meter_.rows(decoder_.mode() == DecoderMode::Active ? "active" : "passive", heard);
}

std::vector<WavWriter*> AudioFanout::recordings() const {
    std::vector<WavWriter*> all;
    for (WavWriter* w : {wav_.get(), speakers_wav_.get(), listen_wav_.get()})
        if (w) all.push_back(w);
    return all;
}

bool AudioFanout::finish(std::string& error) {
    if (device_) device_->close();
    std::string problems;
    for (WavWriter* w : recordings()) {
        std::string e;
        if (!w->finish(e)) problems += (problems.empty() ? "" : "\n") + e;
    }
    error = problems;
    return problems.empty();
}

bool AudioFanout::put_in_place(std::string& error) {
    std::string problems;
    for (WavWriter* w : recordings()) {
        std::string e;
        if (!w->put_in_place(e)) problems += (problems.empty() ? "" : "\n") + e;
    }
    error = problems;
    return problems.empty();
}

}  // namespace host
