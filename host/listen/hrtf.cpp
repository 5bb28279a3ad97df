#include "host/listen/hrtf.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>

#include "lazy/fftw_library.h"
#include "lazy/mysofa_library.h"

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

// Where the responses toward a source at `azimuth_deg` are looked up (SOFA's azimuth turns
// counter-clockwise seen from above: to the listener's left).
void direction(double azimuth_deg, float radius, float where[3]) {
    where[0] = float(-azimuth_deg);
    where[1] = 0.0f;
    where[2] = radius;
    mysofa().s2c(where);
}

// The measurement mysofa_loudness takes as straight ahead, found by asking it: on copies of the set
// with half of the candidates silenced, a silent front makes its factor infinite.
unsigned loudness_front(MYSOFA_HRTF& h) {
    float* const values = h.DataIR.values;
    const size_t per = size_t(h.R) * h.N;
    std::vector<float> probe(h.DataIR.elements);
    unsigned lo = 0, hi = h.M;
    while (hi - lo > 1) {
        const unsigned mid = lo + (hi - lo) / 2;
        std::copy(values, values + probe.size(), probe.begin());
        std::fill(probe.begin() + ptrdiff_t(lo * per), probe.begin() + ptrdiff_t(mid * per), 0.0f);
        h.DataIR.values = probe.data();
        const bool silenced = !std::isfinite(mysofa().loudness(&h));
        h.DataIR.values = values;
        (silenced ? hi : lo) = mid;
    }
    return lo;
}

// Resamples only the measurements in `keep` (libmysofa's resampler takes each response on its own,
// so they come out as they would with all of them); the others are left silent.
int resample_only(MYSOFA_HRTF& h, const std::set<unsigned>& keep, float rate_hz) {
    const unsigned m = h.M, r = h.R, n = h.N;
    const auto k = unsigned(keep.size());
    const bool delay_each = h.DataDelay.elements == m * r;  // else one delay per receiver for all
    float* const all = h.DataIR.values;
    float* const all_delays = h.DataDelay.values;
    auto* few = static_cast<float*>(std::malloc(sizeof(float) * k * r * n));
    auto* few_delays = delay_each ? static_cast<float*>(std::malloc(sizeof(float) * k * r)) : nullptr;
    if (!few || (delay_each && !few_delays)) {
        std::free(few);
        std::free(few_delays);
        return MYSOFA_NO_MEMORY;
    }
    unsigned j = 0;
    for (const unsigned i : keep) {
        std::copy(all + size_t(i) * r * n, all + size_t(i + 1) * r * n, few + size_t(j) * r * n);
        if (delay_each) std::copy(all_delays + i * r, all_delays + (i + 1) * r, few_delays + j * r);
        ++j;
    }
    // libmysofa frees and replaces the arrays it resamples; the whole set's are put back after.
    h.M = k;
    h.DataIR.values = few;
    h.DataIR.elements = k * r * n;
    if (delay_each) h.DataDelay.values = few_delays, h.DataDelay.elements = k * r;
    const int err = mysofa().resample(&h, rate_hz);
    const unsigned taps = h.N;
    auto* whole =
        err == MYSOFA_OK ? static_cast<float*>(std::calloc(size_t(m) * r * taps, sizeof(float))) : nullptr;
    if (whole) {
        j = 0;
        for (const unsigned i : keep) {
            std::copy(h.DataIR.values + size_t(j) * r * taps, h.DataIR.values + size_t(j + 1) * r * taps,
                      whole + size_t(i) * r * taps);
            if (delay_each)
                std::copy(h.DataDelay.values + j * r, h.DataDelay.values + (j + 1) * r, all_delays + i * r);
            ++j;
        }
    }
    std::free(h.DataIR.values);
    std::free(all);
    h.M = m;
    h.DataIR.values = whole;
    h.DataIR.elements = whole ? m * r * taps : 0;
    if (delay_each) {
        std::free(h.DataDelay.values);
        h.DataDelay.values = all_delays;
        h.DataDelay.elements = m * r;
    }
    if (err != MYSOFA_OK) return err;
    return whole ? MYSOFA_OK : MYSOFA_NO_MEMORY;
}

// What mysofa_open_data does, in effect, for sources at `azimuths_deg` only: it resamples every
// measured direction (a third of a second of CPU for a 700-direction set, most of a real-time run's
// start), where the few a source here is interpolated from and the one the loudness normalisation
// measures are all that are read. The responses come out the same to the bit (a test compares).
// `h`: the parsed set, or null to parse `data`; taken over.
Easy open_for(MYSOFA_HRTF* h, const std::string& data, uint32_t rate_hz,
              const std::vector<double>& azimuths_deg, int& taps, int& err) {
    taps = 0;
    err = 0;
    if (!h) h = mysofa().load_data(data.data(), long(data.size()), &err);
    if (!h || err != MYSOFA_OK || (err = mysofa().check(h)) != MYSOFA_OK) {
        if (h) mysofa().free(h);
        if (err == MYSOFA_OK) err = MYSOFA_INVALID_FORMAT;
        return nullptr;
    }
    Easy easy(static_cast<MYSOFA_EASY*>(std::calloc(1, sizeof(MYSOFA_EASY))));
    if (!easy) {
        mysofa().free(h);
        err = MYSOFA_NO_MEMORY;
        return nullptr;
    }
    easy->hrtf = h;
    mysofa().tocartesian(h);
    easy->lookup = mysofa().lookup_init(h);
    if (!easy->lookup) {
        err = MYSOFA_INTERNAL_ERROR;
        return nullptr;
    }
    easy->neighborhood = mysofa().neighborhood_init_withstepdefine(
        h, easy->lookup, MYSOFA_DEFAULT_NEIGH_STEP_ANGLE, MYSOFA_DEFAULT_NEIGH_STEP_RADIUS);
    std::set<unsigned> keep{loudness_front(*h)};
    for (const double azimuth : azimuths_deg) {
        float where[3];
        direction(azimuth, easy->lookup->radius_max, where);
        const int nearest = mysofa().lookup(easy->lookup, where);
        if (nearest < 0) continue;
        keep.insert(unsigned(nearest));
        if (const int* around =
                easy->neighborhood ? mysofa().neighborhood(easy->neighborhood, nearest) : nullptr)
            for (int i = 0; i < 6; ++i)
                if (around[i] >= 0) keep.insert(unsigned(around[i]));
    }
    if ((err = resample_only(*h, keep, float(rate_hz))) != MYSOFA_OK) return nullptr;
    mysofa().loudness(h);
    easy->fir = static_cast<float*>(std::malloc(sizeof(float) * h->N * h->R));
    if (!easy->fir) {
        err = MYSOFA_NO_MEMORY;
        return nullptr;
    }
    taps = int(h->N);
    return easy;
}

}  // namespace

void Hrtf::Free::operator()(MYSOFA_HRTF* set) const {
    if (set) mysofa().free(set);
}

namespace {
std::string cannot_read(const std::string& path) {
    return "cannot read the head-related impulse responses \"" + path + "\": ";
}
}  // namespace

bool Hrtf::load(const std::string& path, std::string& error) {
    return identify(path, error) && parse(error);
}

bool Hrtf::identify(const std::string& path, std::string& error) {
    const std::string what = cannot_read(path);
    path_.clear();
    identity_.clear();
    data_.clear();
    parsed_.reset();
    read_ = false;
    // Both libraries the headphones need, so that a missing one is said before the run, not in it
    // (and whether or not the responses come from a cache).
    std::string why;
    if (!load_mysofa(why) || !load_fftw(why)) {
        error = what + why;
        return false;
    }
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        error = what + std::strerror(errno);
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        error = what + std::strerror(EISDIR);
        return false;
    }
    // A FIFO would block the read for ever; a device may never end.
    if (!S_ISREG(st.st_mode)) {
        error = what + "not a regular file";
        return false;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = what + std::strerror(errno);
        return false;
    }
    ::close(fd);
    path_ = path;
    identity_ = std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + ":" +
                std::to_string(st.st_size) + ":" + std::to_string(st.st_mtim.tv_sec) + "." +
                std::to_string(st.st_mtim.tv_nsec);
    return true;
}

bool Hrtf::parse(std::string& error) const {
    if (read_) return true;
    const std::string what = cannot_read(path_);
    errno = 0;
    std::ifstream in(path_, std::ios::binary);
    std::ostringstream all;
    if (in) all << in.rdbuf();
    if (!in || in.bad()) {
        error = what + (errno ? std::strerror(errno) : "read error");
        return false;
    }
    std::string data = all.str();
    // Read and checked as it is, and kept for the first responses(): the resampling waits for the rate.
    int err = 0;
    std::unique_ptr<MYSOFA_HRTF, Free> set(mysofa().load_data(data.data(), data.size(), &err));
    if (set && err == MYSOFA_OK) err = mysofa().check(set.get());
    if (!set || err != MYSOFA_OK) {
        error = what + mysofa_reason(err);
        return false;
    }
    parsed_ = std::move(set);
    data_ = std::move(data);
    read_ = true;
    return true;
}

bool Hrtf::responses(uint32_t rate_hz, const std::vector<double>& azimuths_deg,
                     std::vector<EarResponses>& out, std::string& error) const {
    if (!parse(error)) return false;
    int taps = 0, err = 0;
    const Easy easy = open_for(parsed_.release(), data_, rate_hz, azimuths_deg, taps, err);
    if (!easy || err != MYSOFA_OK || taps <= 0) {
        error = "cannot use the head-related impulse responses \"" + path_ + "\" at " +
                std::to_string(rate_hz) + " Hz: " + mysofa_reason(err);
        return false;
    }
    const float radius = easy->lookup ? easy->lookup->radius_max : 1.0f;
    out.clear();
    const auto length = size_t(taps);
    std::vector<float> left(length), right(length);
    for (const double azimuth : azimuths_deg) {
        float where[3];
        direction(azimuth, radius, where);
        float delay_left = 0, delay_right = 0;
        mysofa().getfilter_float(easy.get(), where[0], where[1], where[2], left.data(), right.data(),
                                 &delay_left, &delay_right);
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
