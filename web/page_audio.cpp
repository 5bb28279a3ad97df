/*
 * Passes each block of card frames along a fixed path: the card's recording and the kept ring take
 * the raw stereo, then the decoder turns it into speaker feeds for the meter, the speakers'
 * recording, the plot's sink and the listener. hear() builds that listener, and may be called
 * again to replace it. Until it has been called with a rate above zero, blocks are still recorded
 * and metered, but nothing goes to the page.
 */
#include "web/page_audio.h"

#include <algorithm>

#include "host/audio/fanout.h"
#include "web/page_bridge.h"

namespace web {

namespace {
// As the native fanout's: the meter's history and the feeds' headroom.
constexpr double HISTORY_STEP_S = host::AudioFanout::HISTORY_STEP_S;
constexpr float FEED_GAIN = host::AudioFanout::FEED_GAIN;
}  // namespace

PageAudio::PageAudio(host::DecoderMode decoder)
    : decoder_(decoder), history_(host::AudioFanout::HISTORY_ENTRIES) {}

void PageAudio::hear(host::ListenMode mode, unsigned channels, uint32_t rate_hz,
                     std::shared_ptr<const host::Hrtf> hrtf) {
    why_.clear();
    page_rate_hz_ = rate_hz;
    listening_ = host::choose_listening(mode, channels);
    std::unique_ptr<host::BinauralRenderer> binaural;
    if (listening_.mode == host::ListenMode::Headphones) {
        binaural = std::make_unique<host::BinauralRenderer>(std::move(hrtf));
        // A rate is set before any frame arrives, so that error() can be asked while the choice is
        // still open: a failure turns listening_ into two-channel card stereo, and the listener
        // gets no renderer.
        binaural->set_rate(11048);
        if (!binaural->error().empty()) {
            why_ = binaural->error();
            listening_ = {host::ListenMode::Card, 2};
            binaural.reset();
        }
    }
    listener_ = std::make_unique<host::Listener>(listening_, decoder_.mode(), FEED_GAIN, std::move(binaural));
}

void PageAudio::record(std::unique_ptr<host::WavWriter> card, std::unique_ptr<host::WavWriter> speakers) {
    card_wav_ = std::move(card);
    speakers_wav_ = std::move(speakers);
}

bool PageAudio::finish_recordings(std::string& error) {
    for (host::WavWriter* w : {card_wav_.get(), speakers_wav_.get()})
        if (w && !w->close(error)) return false;
    return true;
}

void PageAudio::write(const int16_t* left_right, size_t frames, uint32_t rate_hz) {
    if (frames == 0 || rate_hz == 0) return;
    if (before_write) before_write(frames, rate_hz);
    if (card_wav_) card_wav_->write(left_right, frames, rate_hz);
    if (keep_) {
        // The ring is written out as a WAV at one rate, so a change of rate empties it and starts
        // over.
        if (kept_rate_hz_ != rate_hz) kept_.clear(), kept_start_ = 0, kept_rate_hz_ = rate_hz;
        for (size_t f = 0; f < frames; ++f) {
            if (kept_.size() < 2 * MOST_KEPT_FRAMES) {
                kept_.insert(kept_.end(), left_right + 2 * f, left_right + 2 * f + 2);
            } else {
                // Once the ring is full, kept_start_ marks the oldest frame: the new one takes its
                // place and the mark moves on, wrapping to 0.
                std::copy(left_right + 2 * f, left_right + 2 * f + 2, kept_.begin() + long(2 * kept_start_));
                kept_start_ = (kept_start_ + 1) % MOST_KEPT_FRAMES;
            }
        }
    }
    feeds_.resize(frames);
    decoder_.set_rate(rate_hz);
    meter_.set_rate(rate_hz);
    decoder_.process(left_right, frames, feeds_.data(), FEED_GAIN);
    meter_.add(feeds_.data(), frames);
    frames_since_history_ += frames;
    if (double(frames_since_history_) >= HISTORY_STEP_S * rate_hz) {
        frames_since_history_ = 0;
        history_.push(meter_picture().levels);
    }
    const float* feeds = reinterpret_cast<const float*>(feeds_.data());
    if (speakers_wav_) speakers_wav_->write(feeds, frames, rate_hz);
    if (feeds_sink_) feeds_sink_->feeds(feeds, frames, rate_hz);
    if (listener_ && playing()) {
        play_frames(listener_->render(left_right, feeds_.data(), frames, rate_hz), frames,
                    listening_.channels, rate_hz);
        frames_played_ += frames;
    }
}

bool PageAudio::write_kept(const std::string& path, std::string& error) const {
    host::WavWriter wav;
    if (!wav.open(path, 2, error)) return false;
    const size_t frames = kept_.size() / 2;
    const size_t first = kept_start_;
    if (frames) {
        // Oldest first: with a full ring and first at 3, frames 3 to the end go out, then 0 to 2.
        // Before the ring fills, first is 0 and the second write has no frames.
        wav.write(kept_.data() + 2 * first, frames - first, kept_rate_hz_);
        wav.write(kept_.data(), first, kept_rate_hz_);
    }
    return wav.close(error);
}

render::MeterPicture PageAudio::meter_picture() const {
    render::MeterPicture picture;
    for (int s = 0; s < host::SPEAKER_COUNT; ++s) {
        picture.levels.rms_db[size_t(s)] = meter_.rms_db(host::Speaker(s));
        picture.levels.peak_db[size_t(s)] = meter_.peak_db(host::Speaker(s));
    }
    picture.heard = playing() ? host::listening_label(listening_) : "silent";
    picture.decoder = decoder_.mode() == host::DecoderMode::Active ? "active decoder" : "passive decoder";
    // The picture borrows the history, so it must not be used after this object is gone.
    picture.history = &history_;
    return picture;
}

}  // namespace web
