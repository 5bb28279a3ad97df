/*
 * Turns one block of the card's audio into the samples the device plays, by one of three paths.
 * The speaker and headphone paths are scaled by a gain taken from the loudest output their setup
 * can give. The constructor works it out where it already can, and render() works it out again
 * when the headphones' rate changes. Each render() overwrites the one output buffer.
 */
#include "host/listen/listener.h"

#include <algorithm>

#include "host/listen/headroom.h"
#include "host/listen/speaker_layout.h"

namespace host {

Listener::Listener(Listening how, DecoderMode decoder, float feed_gain,
                   std::unique_ptr<BinauralRenderer> binaural)
    : how_(how), decoder_(decoder), feed_gain_(feed_gain), binaural_(std::move(binaural)) {
    if (how_.mode == ListenMode::Speakers)
        gain_ = headroom_gain(speakers_worst_case(how_.channels, decoder_, feed_gain_));
    // Headphones: from the responses at the first frames' rate (prepared before the run for the
    // usual one).
    if (binaural_ && binaural_->rate_hz() != 0) {
        gain_ = headroom_gain(binaural_worst_case(*binaural_, decoder_, feed_gain_));
        gain_rate_hz_ = binaural_->rate_hz();
    }
}

const float* Listener::render(const int16_t* card, const SpeakerFrame* feeds, size_t count,
                              uint32_t rate_hz) {
    out_.resize(count * how_.channels);
    switch (how_.mode) {
        case ListenMode::Speakers:
            place_on_speakers(feeds, count, how_.channels, out_.data(), gain_);
            break;
        case ListenMode::Headphones:
            if (binaural_) {
                binaural_->set_rate(rate_hz);
                // The worst case depends on the responses, which go with the rate, so it is worked
                // out again only when the rate differs from the gain's.
                if (binaural_->rate_hz() != gain_rate_hz_) {
                    gain_ = headroom_gain(binaural_worst_case(*binaural_, decoder_, feed_gain_));
                    gain_rate_hz_ = binaural_->rate_hz();
                }
                binaural_->process(feeds, count, out_.data());
                for (float& x : out_) x *= gain_;
            } else {
                std::fill(out_.begin(), out_.end(), 0.0f);
            }
            break;
        default:
            // Full scale is 32768: -32768 becomes -1.0 and 16384 becomes 0.5.
            for (size_t i = 0; i < 2 * count; ++i) out_[i] = float(card[i]) / 32768.0f;
            break;
    }
    return out_.data();
}

}  // namespace host
