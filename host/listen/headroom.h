// What is heard gets a fixed gain, so that a full-scale sound, wherever the receiver steers it,
// comes out below full scale: not a limiter, which would pump and change the levels the demo sets
// against each other, but the worst case of the path, worked out once.
//
// The worst case is one sound, all there is, at full scale on the card's pair (the demo's mono
// sound on both channels, at any levels and on either path), at every angle the receiver can find
// it at (SurroundDecoder::shares_of_one_source), as a tone of the frequency it comes out loudest
// at: through the speaker layout's gains, or for headphones each ear's response to the feeds (the
// front feeds' responses summed as they are, the surround's, 20 ms later, added at its worst
// phase). The gain brings that worst case to HEARD_PEAK. A sound of many frequencies at once is
// as loud as its loudest tone or less for nearly every sound (it would need its partials lined up
// on the response's own phases to be louder).
#pragma once

#include "host/listen/binaural.h"
#include "host/receiver/surround_decoder.h"

namespace host {

// -1 dBFS: where the worst case of what is heard peaks.
constexpr double HEARD_PEAK = 0.8912509;

// The peak of the worst case per full scale of the card's pair, the feeds made at `feed_gain`.
double speakers_worst_case(unsigned channels, DecoderMode mode, float feed_gain);
double binaural_worst_case(const BinauralRenderer& renderer, DecoderMode mode, float feed_gain);

// The gain that brings `worst` to HEARD_PEAK (never above 1: nothing is made louder).
float headroom_gain(double worst);

}  // namespace host
