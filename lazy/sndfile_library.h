// libsndfile, loaded when a sound file is first read or written (--wav, --speakers-wav, --line-in,
// a sample file in a format other than raw): a run without one never loads it, nor the FLAC, Ogg,
// Vorbis, Opus and MPEG codecs under it. Only its header is built in.
#pragma once

#include <sndfile.h>

#include <string>

namespace host {

// The libsndfile functions the host uses.
// clang-format off
#define SRND_SNDFILE_FUNCTIONS(X)                                                                  \
    X(open_fd) X(open_virtual) X(close) X(command) X(error) X(strerror) X(readf_float)              \
    X(writef_short) X(version_string)
// clang-format on

struct SndfileLibrary {
#define SRND_SNDFILE_POINTER(name) \
    decltype(&::sf_##name) name = nullptr;  // NOLINT(bugprone-macro-parentheses): a name
    SRND_SNDFILE_FUNCTIONS(SRND_SNDFILE_POINTER)
#undef SRND_SNDFILE_POINTER
};

// libsndfile, loaded on the first call; null with the reason in `error` when it cannot be loaded.
const SndfileLibrary* load_sndfile(std::string& error);
// libsndfile after load_sndfile has succeeded.
const SndfileLibrary& sndfile();

}  // namespace host
