// The files a run reads (--script, --exec, --hrtf, --line-in): each must be a regular file, since a
// FIFO would make the run wait for a writer and a device may never end, and is opened without
// waiting so that it can be looked at first. A file read whole is held to a size stated by its
// reader, checked before it is read and again while it is, in case it grows.
#pragma once

#include <cstddef>
#include <string>

namespace host {

// Opens `path` for reading only if it is a regular file, without waiting on it (the descriptor then
// blocks as usual). The descriptor, or -1 with the reason in `why` (strerror, or "not a regular
// file").
int open_regular_file(const std::string& path, std::string& why);

// Reads the whole of `path` into `bytes`: a regular file of at most `most_bytes`. False with the
// reason in `why` ("larger than 16 MiB" for one too large).
bool read_input_file(const std::string& path, size_t most_bytes, std::string& bytes, std::string& why);

// "16 MiB", "64 KiB", "100 bytes": a size for messages.
std::string size_text(size_t bytes);

}  // namespace host
