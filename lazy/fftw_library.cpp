/*
 * Fills two tables from two libraries, single precision into library.f and double into library.d;
 * load_fftw gives them out only if both are complete.
 */
#include "lazy/fftw_library.h"

#include "lazy/shared_library.h"

namespace host {

namespace {

FftwLibrary library;

bool load(std::string& error) {
    void* single = open_shared_library("libfftw3f.so.3", "FFTW (single precision)", error);
    if (!single) return false;
#define SRND_FFTWF_RESOLVE(name) SRND_RESOLVE_FUNCTION(library.f, single, fftwf_, "FFTW", error, name)
    SRND_FFTWF_FUNCTIONS(SRND_FFTWF_RESOLVE)
#undef SRND_FFTWF_RESOLVE
    void* twice = open_shared_library("libfftw3.so.3", "FFTW (double precision)", error);
    if (!twice) return false;
// destroy_plan is in both lists: here it becomes fftw_destroy_plan, above fftwf_destroy_plan.
#define SRND_FFTW_RESOLVE(name) SRND_RESOLVE_FUNCTION(library.d, twice, fftw_, "FFTW", error, name)
    SRND_FFTW_FUNCTIONS(SRND_FFTW_RESOLVE)
#undef SRND_FFTW_RESOLVE
    return true;
}

}  // namespace

const FftwLibrary* load_fftw(std::string& error) {
    return load_once(library, load, error);
}

}  // namespace host
