// The PCM engine's rate clock: its edges as machine times, one or a series of them.
#pragma once

#include <cstdint>

#include "emu/card/pcm_engine.h"

namespace emu::rate_edges {

// Rate-clock edge n comes at floor(n * 1e9 / 1193180) ns.
inline TimeNs edge_time(uint64_t edge) {
    return clock_periods_ns(int64_t(edge), PcmEngine::RATE_CLOCK_HZ);
}

// The number of the last rate-clock edge at or before `t`.
inline uint64_t edge_at_or_before(TimeNs t) {
    // floor(((t + 1) * HZ - 1) / 1e9), split at whole seconds so that nothing overflows.
    const uint64_t seconds = uint64_t(t / NS_PER_SECOND);
    const uint64_t rest = uint64_t(t % NS_PER_SECOND);
    const uint64_t hz = uint64_t(PcmEngine::RATE_CLOCK_HZ);
    return seconds * hz + ((rest + 1) * hz - 1) / uint64_t(NS_PER_SECOND);
}

inline uint64_t ceil_div(uint64_t a, uint64_t b) {
    return (a + b - 1) / b;
}

// The times of edges `first`, first + step, first + 2 step, ..., as edge_time gives them, one
// after another without a division each: the quotient and remainder of edge * 1e9 / HZ carried on.
class EdgeTimes {
  public:
    EdgeTimes(uint64_t first, uint64_t step)
        : ns_(edge_time(first)),
          rest_((first % HZ) * NS % HZ),
          step_ns_(step * NS / HZ),
          step_rest_(step * NS % HZ) {}
    TimeNs now() const { return ns_; }
    void next() {
        ns_ += TimeNs(step_ns_);
        rest_ += step_rest_;
        if (rest_ >= HZ) {
            rest_ -= HZ;
            ++ns_;
        }
    }

  private:
    static constexpr uint64_t HZ = uint64_t(PcmEngine::RATE_CLOCK_HZ);
    static constexpr uint64_t NS = uint64_t(NS_PER_SECOND);
    TimeNs ns_;
    uint64_t rest_, step_ns_, step_rest_;
};

}  // namespace emu::rate_edges
