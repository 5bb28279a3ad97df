#include "host/listen/hrtf.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "host/lazy/fftw_library.h"
#include "host/lazy/mysofa_library.h"

namespace host {

namespace {

std::string mysofa_reason(int err) {
    switch (err) {
    case MYSOFA_INVALID_FORMAT:
        return "not a SOFA file";
    case MYSOFA_UNSUPPORTED_FORMAT:
        return "a SOFA layout libmysofa does not support";
    case MYSOFA_NO_MEMORY:
        return "out of memory";
    case MYSOFA_READ_ERROR:
        return "read error";
    default:
        return "libmysofa error " + std::to_string(err);
    }
}

struct EasyCloser {
    void operator()(MYSOFA_EASY* e) const {
        if (e) mysofa().close(e);
    }
};
using Easy = std::unique_ptr<MYSOFA_EASY, EasyCloser>;

Easy open_at(const std::string& data, uint32_t rate_hz, int& taps, int& err) {
    taps = 0;
    err = 0;
    return Easy(mysofa().open_data(data.data(), long(data.size()), float(rate_hz), &taps, &err));
}

}  // namespace

bool Hrtf::load(const std::string& path, std::string& error) {
    const std::string what = "cannot read the head-related impulse responses \"" + path + "\": ";
    // Both libraries the headphones need, so that a missing one is said before the run, not in it.
    std::string why;
    if (!load_mysofa(why) || !load_fftw(why)) {
        error = what + why;
        return false;
    }
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(path, ec);
    if (std::filesystem::is_directory(status)) {
        error = what + std::strerror(EISDIR);
        return false;
    }
    // A FIFO would block the read for ever; a device may never end.
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
        error = what + "not a regular file";
        return false;
    }
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    if (in) all << in.rdbuf();
    if (!in || in.bad()) {
        error = what + (errno ? std::strerror(errno) : "read error");
        return false;
    }
    std::string data = all.str();
    // Read and checked as it is; the resampling waits for the rate (it is most of the cost).
    int err = 0;
    MYSOFA_HRTF* set = mysofa().load_data(data.data(), data.size(), &err);
    if (set && err == MYSOFA_OK) err = mysofa().check(set);
    if (set) mysofa().free(set);
    if (!set || err != MYSOFA_OK) {
        error = what + mysofa_reason(err);
        return false;
    }
    path_ = path;
    data_ = std::move(data);
    return true;
}

bool Hrtf::responses(uint32_t rate_hz, const std::vector<double>& azimuths_deg, std::vector<EarResponses>& out,
                     std::string& error) const {
    int taps = 0, err = 0;
    const Easy easy = open_at(data_, rate_hz, taps, err);
    if (!easy || err != MYSOFA_OK || taps <= 0) {
        error = "cannot use the head-related impulse responses \"" + path_ + "\" at " + std::to_string(rate_hz) +
                " Hz: " + mysofa_reason(err);
        return false;
    }
    const float radius = easy->lookup ? easy->lookup->radius_max : 1.0f;
    out.clear();
    const auto length = size_t(taps);
    std::vector<float> left(length), right(length);
    for (const double azimuth : azimuths_deg) {
        // SOFA's azimuth turns counter-clockwise seen from above: to the listener's left.
        float where[3] = {float(-azimuth), 0.0f, radius};
        mysofa().s2c(where);
        float delay_left = 0, delay_right = 0;
        mysofa().getfilter_float(easy.get(), where[0], where[1], where[2], left.data(), right.data(), &delay_left,
                               &delay_right);
        EarResponses r;
        r.left.assign(size_t(std::lround(std::max(0.0f, delay_left) * float(rate_hz))), 0.0f);
        r.right.assign(size_t(std::lround(std::max(0.0f, delay_right) * float(rate_hz))), 0.0f);
        r.left.insert(r.left.end(), left.begin(), left.end());
        r.right.insert(r.right.end(), right.begin(), right.end());
        out.push_back(std::move(r));
    }
    return true;
}

}  // namespace host
