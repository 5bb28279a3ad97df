#include "host/listen/listener.h"

#include <algorithm>

#include "host/listen/speaker_layout.h"

namespace host {

Listener::Listener(Listening how, std::unique_ptr<BinauralRenderer> binaural)
    : how_(how), binaural_(std::move(binaural)) {}

const float* Listener::render(const int16_t* card, const SpeakerFrame* feeds, size_t count,
                              uint32_t rate_hz) {
    out_.resize(count * how_.channels);
    switch (how_.mode) {
        case ListenMode::Speakers:
            place_on_speakers(feeds, count, how_.channels, out_.data());
            break;
        case ListenMode::Headphones:
            if (binaural_) {
                binaural_->set_rate(rate_hz);
                binaural_->process(feeds, count, out_.data());
            } else {
                std::fill(out_.begin(), out_.end(), 0.0f);
            }
            break;
        default:
            for (size_t i = 0; i < 2 * count; ++i) out_[i] = float(card[i]) / 32768.0f;
            break;
    }
    return out_.data();
}

}  // namespace host
