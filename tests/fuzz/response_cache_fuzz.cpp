// The cache of prepared responses read from any bytes: as they are, and with the checksum they
// would need appended, so that the layout behind the checksum is reached. A file taken holds the
// arrays asked for, each within bounds and finite, and is exactly what writing them gives.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/listen/response_cache.h"

namespace {

void read_back(const std::string& bytes) {
    const std::string key = "fuzz key\nrate 11048\n";
    constexpr size_t COUNT = 4;
    std::vector<std::vector<float>> arrays;
    if (!host::parse_cached_arrays(bytes, key, COUNT, arrays)) return;
    if (arrays.size() != COUNT) std::abort();
    std::vector<const std::vector<float>*> all;
    for (const std::vector<float>& a : arrays) all.push_back(&a);
    if (host::cached_arrays_bytes(key, all) != bytes) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    read_back(bytes);
    const uint64_t sum = host::cache_checksum(bytes.data(), bytes.size());
    bytes.append(reinterpret_cast<const char*>(&sum), sizeof sum);
    read_back(bytes);
    return 0;
}
