// FFTW, single and double precision, loaded when the headphones' filters are first made: only
// --listen=headphones (and what builds its renderer) uses it. Only its header is built in.
#pragma once

#include <fftw3.h>

#include <string>

namespace host {

// The FFTW functions of each precision that the filters use.
// clang-format off
#define SRND_FFTWF_FUNCTIONS(X) \
    X(plan_guru_split_dft_r2c)  \
    X(plan_guru_split_dft_c2r) X(execute_split_dft_r2c) X(execute_split_dft_c2r) X(destroy_plan)
// clang-format on
#define SRND_FFTW_FUNCTIONS(X) X(plan_dft_1d) X(execute) X(destroy_plan)

struct FftwLibrary {
    struct Single {
#define SRND_FFTWF_POINTER(name) \
    decltype(&::fftwf_##name) name = nullptr;  // NOLINT(bugprone-macro-parentheses): a name
        SRND_FFTWF_FUNCTIONS(SRND_FFTWF_POINTER)
#undef SRND_FFTWF_POINTER
    } f;  // fftwf_...
    struct Double {
#define SRND_FFTW_POINTER(name) \
    decltype(&::fftw_##name) name = nullptr;  // NOLINT(bugprone-macro-parentheses): a name
        SRND_FFTW_FUNCTIONS(SRND_FFTW_POINTER)
#undef SRND_FFTW_POINTER
    } d;  // fftw_...
};

// FFTW, loaded on the first call; null with the reason in `error` when it cannot be loaded.
const FftwLibrary* load_fftw(std::string& error);

}  // namespace host
