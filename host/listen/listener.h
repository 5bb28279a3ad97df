// What goes to the audio device (and to --listen-wav): the card's stereo, the four feeds on the
// speakers of a 4.0 or 5.1 device, or the feeds rendered for headphones, at the card's rate.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "host/listen/binaural.h"
#include "host/listen/listening.h"
#include "host/receiver/speakers.h"

namespace host {

class Listener {
  public:
    // Headphones need the renderer; the other modes take none.
    Listener(Listening how, std::unique_ptr<BinauralRenderer> binaural = nullptr);

    const Listening& listening() const { return how_; }
    unsigned channels() const { return how_.channels; }
    const BinauralRenderer* binaural() const { return binaural_.get(); }

    // The card's frames and the feeds the receiver made of them (ignored in card mode) in; `count`
    // frames of channels() interleaved samples (full scale 1.0) out, valid until the next call.
    const float* render(const int16_t* card, const SpeakerFrame* feeds, size_t count, uint32_t rate_hz);

  private:
    Listening how_;
    std::unique_ptr<BinauralRenderer> binaural_;
    std::vector<float> out_;
};

}  // namespace host
