// Host wall time, for pacing what the person sees (never for the machine's own time).
#pragma once

#include <chrono>
#include <cstdint>

namespace host {

inline int64_t wall_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace host
