// Offline rate conversion of a whole mono signal with a windowed-sinc (Blackman) low-pass: going
// down in rate removes what lies above the new Nyquist instead of folding it back. For the file
// converter; the audio device uses StreamResampler.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace host {

// round(in.size() * out_hz / in_hz) samples, or the first `max_out` of them; the same signal when
// the rates are equal (cut to `max_out`).
std::vector<float> sinc_resample(const std::vector<float>& in, uint32_t in_hz, uint32_t out_hz,
                                 size_t max_out = SIZE_MAX);

}  // namespace host
