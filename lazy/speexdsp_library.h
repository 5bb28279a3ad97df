// speexdsp's resampler, loaded when an audio device is first fed: only a run that plays to a
// device converts the card's rate to the device's. Only its header is built in.
#pragma once

#include <speex/speex_resampler.h>

#include <string>

namespace host {

// The speexdsp functions the host uses.
// clang-format off
#define SRND_SPEEXDSP_FUNCTIONS(X) \
    X(init_frac) X(destroy) X(process_interleaved_float) X(set_rate_frac) X(reset_mem) X(get_input_latency)
// clang-format on

struct SpeexdspLibrary {
#define SRND_SPEEXDSP_POINTER(name) \
    decltype(&::speex_resampler_##name) name = nullptr;  // NOLINT(bugprone-macro-parentheses): a name
    SRND_SPEEXDSP_FUNCTIONS(SRND_SPEEXDSP_POINTER)
#undef SRND_SPEEXDSP_POINTER
};

// speexdsp, loaded on the first call; null with the reason in `error` when it cannot be loaded.
const SpeexdspLibrary* load_speexdsp(std::string& error);

}  // namespace host
