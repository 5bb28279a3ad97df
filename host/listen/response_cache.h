// Prepared impulse responses kept between runs, so that a run with headphones starts without
// parsing and resampling the SOFA file again (most of its start-up CPU): one file per key under the
// user's cache directory ($XDG_CACHE_HOME/srnd, else ~/.cache/srnd).
//
// The key is text that names everything the responses depend on (the SOFA file's identity, the
// rate, the speakers' directions and the renderer's own settings and version); it is stored in the
// file and compared whole, so two keys whose file names collide never mix. A file that is short,
// too long, of another layout or machine, fails its checksum, or holds a sample that is not finite
// is not used (and is replaced by the next write): a cache can be corrupted or come from elsewhere,
// and costs nothing but time when it fails. Writes go to a temporary file renamed into place, so a
// reader never sees half a file; a write that fails is silently given up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace host {

// $XDG_CACHE_HOME/srnd, else $HOME/.cache/srnd (XDG's rule: only an absolute XDG_CACHE_HOME
// counts); "" when neither can be told.
std::string user_cache_dir();

// The arrays stored under `key` in `dir`, if a valid file holds exactly `count` of them.
bool read_cached_arrays(const std::string& dir, const std::string& key, size_t count,
                        std::vector<std::vector<float>>& arrays);

// The checksum a cache file ends with (of all that comes before it), and that names its file.
uint64_t cache_checksum(const void* data, size_t n);

// The arrays of a cache file's bytes, as read_cached_arrays() takes them (for the fuzzer too).
bool parse_cached_arrays(std::string data, const std::string& key, size_t count,
                         std::vector<std::vector<float>>& arrays);
// A cache file's bytes for `arrays` under `key`; "" when an array is too long to be stored.
std::string cached_arrays_bytes(const std::string& key, const std::vector<const std::vector<float>*>& arrays);

// Stores `arrays` under `key` in `dir` (created if need be). False when it could not.
bool write_cached_arrays(const std::string& dir, const std::string& key,
                         const std::vector<const std::vector<float>*>& arrays);

}  // namespace host
