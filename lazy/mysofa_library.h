// libmysofa, loaded when a SOFA file of head-related impulse responses is first read
// (--listen=headphones, --hrtf): no other run loads it. Only its header is built in.
#pragma once

#include <mysofa.h>

#include <string>

namespace host {

// The libmysofa functions the host uses.
// clang-format off
#define SRND_MYSOFA_FUNCTIONS(X)                                                                 \
    X(load_data) X(check) X(free) X(open_data) X(close) X(s2c) X(getfilter_float) X(tocartesian) X(lookup_init) \
        X(lookup) X(neighborhood_init_withstepdefine) X(neighborhood) X(resample) X(loudness) X(getversion)
// clang-format on

struct MysofaLibrary {
#define SRND_MYSOFA_POINTER(name) \
    decltype(&::mysofa_##name) name = nullptr;  // NOLINT(bugprone-macro-parentheses): a name
    SRND_MYSOFA_FUNCTIONS(SRND_MYSOFA_POINTER)
#undef SRND_MYSOFA_POINTER
};

// libmysofa, loaded on the first call; null with the reason in `error` when it cannot be loaded.
const MysofaLibrary* load_mysofa(std::string& error);
// libmysofa after load_mysofa has succeeded.
const MysofaLibrary& mysofa();

}  // namespace host
