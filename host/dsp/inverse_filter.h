// An equaliser that undoes the magnitude response of a set of measured responses (their power
// average), as a minimum-phase FIR: it adds no more delay than it must, so it can be folded into
// filters whose timing matters (an ear's response, where the delay is the cue). The log magnitude
// goes through the real cepstrum, folded onto positive quefrencies (the homomorphic method).
#pragma once

#include <cstddef>
#include <vector>

namespace host {

// `taps` coefficients (the end faded out) whose magnitude is 1 / the responses' RMS magnitude, the
// boost limited to `max_boost_db` (where the measurement has next to nothing, at the lowest lows).
std::vector<float> minimum_phase_inverse(const std::vector<const std::vector<float>*>& responses, size_t taps,
                                         double max_boost_db);

}  // namespace host
