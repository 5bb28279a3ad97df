// The cues a listener's two ears get from interleaved left/right frames: how much louder the left
// ear is, and how much later the right ear hears what the left hears.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace test {

// Left ear's level minus the right ear's, in dB, over `frames` frames.
inline double left_louder_db(const float* lr, size_t frames) {
    double left = 0, right = 0;
    for (size_t i = 0; i < frames; ++i)
        left += double(lr[2 * i]) * lr[2 * i], right += double(lr[2 * i + 1]) * lr[2 * i + 1];
    return 10 * std::log10((left + 1e-30) / (right + 1e-30));
}

// In ms, positive when the left ear hears first: the peak of the ears' cross-correlation within
// +-1 ms, refined by a parabola through it and its neighbours.
inline double right_lag_ms(const float* lr, size_t frames, uint32_t rate_hz) {
    const int reach = int(rate_hz / 1000) + 1;
    std::vector<double> r(size_t(2 * reach + 1));
    for (int lag = -reach; lag <= reach; ++lag)
        for (size_t n = size_t(reach); n + size_t(reach) < frames; ++n)
            r[size_t(lag + reach)] += double(lr[2 * n]) * lr[2 * (n + size_t(lag)) + 1];
    size_t best = 1;
    for (size_t k = 1; k + 1 < r.size(); ++k)
        if (r[k] > r[best]) best = k;
    const double a = r[best - 1], b = r[best], c = r[best + 1];
    const double offset = (a - 2 * b + c) != 0 ? 0.5 * (a - c) / (a - 2 * b + c) : 0;
    return (double(best) - reach + offset) * 1000.0 / rate_hz;
}

}  // namespace test
