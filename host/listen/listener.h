// What goes to the audio device (and to --listen-wav): the card's stereo, the four feeds on the
// speakers of a 4.0 or 5.1 device, or the feeds rendered for headphones, at the card's rate. The
// speakers and the headphones get a fixed headroom (headroom.h), so that no full-scale sound the
// receiver can steer anywhere reaches full scale; the card's stereo is the card's own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "host/listen/binaural.h"
#include "host/listen/listening.h"
#include "host/receiver/speakers.h"
#include "host/receiver/surround_decoder.h"

namespace host {

class Listener {
  public:
    // Headphones need the renderer; the other modes take none. `decoder` and `feed_gain` are how
    // the feeds are made, for the headroom.
    Listener(Listening how, DecoderMode decoder, float feed_gain,
             std::unique_ptr<BinauralRenderer> binaural = nullptr);

    const Listening& listening() const { return how_; }
    unsigned channels() const { return how_.channels; }
    const BinauralRenderer* binaural() const { return binaural_.get(); }
    // The headroom's gain (for the headphones, at the rate of the last frames).
    float gain() const { return gain_; }

    // The card's frames and the feeds the receiver made of them (ignored in card mode) in; `count`
    // frames of channels() interleaved samples (full scale 1.0) out, valid until the next call.
    const float* render(const int16_t* card, const SpeakerFrame* feeds, size_t count, uint32_t rate_hz);

  private:
    Listening how_;
    DecoderMode decoder_;
    float feed_gain_;
    std::unique_ptr<BinauralRenderer> binaural_;
    float gain_ = 1;
    uint32_t gain_rate_hz_ = 0;  // headphones: the rate the gain was worked out for
    std::vector<float> out_;
};

}  // namespace host
