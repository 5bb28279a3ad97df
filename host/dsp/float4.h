// Four floats (or four 32-bit integers) in one vector register, for sound paths that work on a
// frame of four feeds or on four samples at once: the GCC and Clang vector extension, which is SSE2
// on any x86-64 (and NEON on ARM), with no intrinsics and no -march.
#pragma once

#include <cstdint>
#include <cstring>

namespace host {

using Float4 = float __attribute__((vector_size(16)));
using Int4 = int32_t __attribute__((vector_size(16)));

// Unaligned loads and stores (what they point at need not be 16-byte aligned).
inline Float4 load_float4(const float* p) {
    Float4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline void store_float4(float* p, Float4 v) {
    std::memcpy(p, &v, sizeof v);
}

}  // namespace host
