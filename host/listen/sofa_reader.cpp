#include "host/listen/sofa_reader.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>

#include "host/listen/byte_io.h"
#include "lazy/mysofa_library.h"

#if defined(__SANITIZE_ADDRESS__)
#define SRND_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SRND_ADDRESS_SANITIZER 1
#endif
#endif

namespace host {

namespace {

std::string mysofa_reason(int err) {
    switch (err) {
        case MYSOFA_OK:
        case MYSOFA_INVALID_FORMAT:
            return "not a SOFA file";
        case MYSOFA_UNSUPPORTED_FORMAT:
            return "a SOFA layout libmysofa does not support";
        case MYSOFA_NO_MEMORY:
            return "out of memory";
        case MYSOFA_READ_ERROR:
            return "cut short or damaged";
        case MYSOFA_INVALID_ATTRIBUTES:
            return "not a set of head-related impulse responses (SOFA conventions SimpleFreeFieldHRIR, data "
                   "type FIR)";
        case MYSOFA_INVALID_DIMENSIONS:
            return "not one listener with two ears and one emitter";
        case MYSOFA_INVALID_DIMENSION_LIST:
        case MYSOFA_ONLY_SOURCES_WITH_MC_SUPPORTED:
        case MYSOFA_ONLY_DELAYS_WITH_IR_OR_MR_SUPPORTED:
            return "its positions or delays are not laid out as SOFA's conventions have them";
        case MYSOFA_INVALID_COORDINATE_TYPE:
            return "a coordinate type that is neither cartesian nor spherical";
        case MYSOFA_ONLY_EMITTER_WITH_ECI_SUPPORTED:
            return "an emitter that is not at the source's position";
        case MYSOFA_ONLY_THE_SAME_SAMPLING_RATE_SUPPORTED:
            return "a sampling rate per measurement, where libmysofa takes one for all";
        case MYSOFA_RECEIVERS_WITH_RCI_SUPPORTED:
        case MYSOFA_RECEIVERS_WITH_CARTESIAN_SUPPORTED:
        case MYSOFA_INVALID_RECEIVER_POSITIONS:
            return "ears that are not placed as two receivers either side of the head";
        case MYSOFA_INTERNAL_ERROR:
            return "libmysofa failed on it";
        default:
            // libmysofa passes some system errors on as they are.
            return "cut short or damaged (libmysofa's code " + std::to_string(err) + ")";
    }
}

std::string number(double x) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", x);
    return text;
}

// Every element finite and within SOFA_MOST_MAGNITUDE; "" when so, else what is wrong.
std::string bad_value(const MYSOFA_ARRAY& a, const char* what) {
    for (unsigned i = 0; i < a.elements; ++i) {
        const float x = a.values[i];
        if (!std::isfinite(x)) return std::string("a ") + what + " that is not a finite number";
        if (std::fabs(x) > SOFA_MOST_MAGNITUDE)
            return std::string("a ") + what + " of " + number(x) + ", beyond " + number(SOFA_MOST_MAGNITUDE);
    }
    return "";
}

// The set's sizes and values within the bounds, so that nothing done with it costs more than a
// measured set would, and nothing it gives is out of a sound's range.
bool within_bounds(const MYSOFA_HRTF& h, uint32_t rate_hz, std::string& why) {
    const size_t m = h.M, r = h.R, n = h.N;
    if (m < 1 || m > SOFA_MOST_MEASUREMENTS) {
        why = std::to_string(m) + " measurements, outside 1-" + std::to_string(SOFA_MOST_MEASUREMENTS);
        return false;
    }
    if (n < 1 || n > SOFA_MOST_TAPS) {
        why = "responses of " + std::to_string(n) + " taps, outside 1-" + std::to_string(SOFA_MOST_TAPS);
        return false;
    }
    if (r != 2 || h.C != 3 || !h.DataIR.values || h.DataIR.elements != m * r * n ||
        !h.SourcePosition.values || h.SourcePosition.elements != m * h.C || !h.DataSamplingRate.values ||
        h.DataSamplingRate.elements < 1 || !h.DataDelay.values ||
        (h.DataDelay.elements != r && h.DataDelay.elements != m * r)) {
        why = "its arrays are not of the sizes its dimensions give";
        return false;
    }
    const double rate = h.DataSamplingRate.values[0];
    if (!(rate >= SOFA_LOWEST_RATE_HZ && rate <= SOFA_HIGHEST_RATE_HZ)) {
        why = "a sampling rate of " + number(rate) + " Hz, outside " + number(SOFA_LOWEST_RATE_HZ) + "-" +
              number(SOFA_HIGHEST_RATE_HZ) + " Hz";
        return false;
    }
    for (unsigned i = 0; i < h.DataDelay.elements; ++i) {
        const double delay_s = h.DataDelay.values[i] / rate;
        if (!(delay_s >= 0 && delay_s <= SOFA_MOST_DELAY_S)) {
            why = "a delay of " + number(delay_s) + " s, outside 0-" + number(SOFA_MOST_DELAY_S) + " s";
            return false;
        }
    }
    const std::pair<const MYSOFA_ARRAY*, const char*> checked[] = {
        {&h.SourcePosition, "source position"},
        {&h.ListenerPosition, "listener position"},
        {&h.ReceiverPosition, "receiver position"},
        {&h.EmitterPosition, "emitter position"},
        {&h.ListenerUp, "listener's up vector"},
        {&h.ListenerView, "listener's view vector"},
        {&h.DataIR, "sample"},
    };
    for (const auto& [array, what] : checked) {
        if (!array->values) continue;
        why = bad_value(*array, what);
        if (!why.empty()) return false;
    }
    if (rate_hz > 0 && double(n) * rate_hz / rate > SOFA_MOST_RESAMPLED_TAPS) {
        why = "responses of " + std::to_string(n) + " taps at " + number(rate) + " Hz, longer than " +
              std::to_string(SOFA_MOST_RESAMPLED_TAPS) + " taps at " + std::to_string(rate_hz) + " Hz";
        return false;
    }
    return true;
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
// `h` is taken over.
Easy open_for(MYSOFA_HRTF* h, uint32_t rate_hz, const std::vector<double>& azimuths_deg, int& taps,
              int& err) {
    taps = 0;
    err = 0;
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

// The reader process may use a bounded share of the machine, and leaves no core file behind when
// a damaged file crashes it.
void limit_resources() {
    const rlimit no_core{0, 0};
    ::setrlimit(RLIMIT_CORE, &no_core);
#ifndef SRND_ADDRESS_SANITIZER  // (whose shadow memory is a reservation of terabytes)
    const rlimit memory{rlim_t(4) << 30, rlim_t(4) << 30};
    ::setrlimit(RLIMIT_AS, &memory);
#endif
}

// Some damaged files make libmysofa loop for ever. A measured set is read and resampled in a
// tenth of a second a megabyte, so a second a megabyte beyond the first few is time enough.
void limit_processor_time(size_t file_bytes) {
    const rlim_t seconds = rlim_t(SOFA_READER_LEAST_CPU_S + file_bytes / (size_t(1) << 20));
    const rlimit cpu{seconds, seconds + 1};
    ::setrlimit(RLIMIT_CPU, &cpu);
}

}  // namespace

bool read_sofa(const std::string& data, uint32_t rate_hz, const std::vector<double>& azimuths_deg,
               std::vector<EarResponses>& out, std::string& why) {
    out.clear();
    if (!load_mysofa(why)) return false;
    int err = 0;
    MYSOFA_HRTF* h = mysofa().load_data(data.data(), long(data.size()), &err);
    if (!h || err != MYSOFA_OK || (err = mysofa().check(h)) != MYSOFA_OK ||
        !within_bounds(*h, rate_hz, why)) {
        if (h) mysofa().free(h);
        if (why.empty()) why = mysofa_reason(err);
        return false;
    }
    if (rate_hz == 0) {
        mysofa().free(h);
        return true;
    }
    int taps = 0;
    const Easy easy = open_for(h, rate_hz, azimuths_deg, taps, err);
    if (!easy || err != MYSOFA_OK || taps <= 0) {
        why = "resampled to " + std::to_string(rate_hz) + " Hz: " + mysofa_reason(err);
        return false;
    }
    const float radius = easy->lookup->radius_max;
    const auto length = size_t(taps);
    std::vector<float> left(length), right(length);
    for (const double azimuth : azimuths_deg) {
        float where[3];
        direction(azimuth, radius, where);
        float delay_left = 0, delay_right = 0;
        mysofa().getfilter_float(easy.get(), where[0], where[1], where[2], left.data(), right.data(),
                                 &delay_left, &delay_right);
        // The delays were bounded as the file has them; interpolated, they stay between those.
        const auto lead = [rate_hz](float delay_s) {
            return size_t(std::lround(std::clamp(double(delay_s), 0.0, SOFA_MOST_DELAY_S) * rate_hz));
        };
        EarResponses r;
        r.left.assign(lead(delay_left), 0.0f);
        r.right.assign(lead(delay_right), 0.0f);
        r.left.insert(r.left.end(), left.begin(), left.end());
        r.right.insert(r.right.end(), right.begin(), right.end());
        out.push_back(std::move(r));
    }
    return true;
}

int sofa_reader_main(int argc, char** argv) {
    limit_resources();
    std::string data;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(0, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return 1;
        if (n == 0) break;
        data.append(buffer, size_t(n));
        if (data.size() > SOFA_MOST_BYTES) return 1;
    }
    limit_processor_time(data.size());
    const uint32_t rate_hz = argc > 1 ? uint32_t(std::strtoul(argv[1], nullptr, 10)) : 0;
    std::vector<double> azimuths_deg;
    for (int i = 2; i < argc; ++i) azimuths_deg.push_back(std::strtod(argv[i], nullptr));

    std::vector<EarResponses> responses;
    std::string why, reply;
    put_word(reply, READER_MAGIC);
    if (read_sofa(data, rate_hz, azimuths_deg, responses, why)) {
        put_word(reply, READER_OK);
        put_word(reply, uint32_t(2 * responses.size()));
        for (const EarResponses& r : responses)
            for (const std::vector<float>* ear : {&r.left, &r.right}) {
                put_word(reply, uint32_t(ear->size()));
                put_bytes(reply, ear->data(), ear->size() * sizeof(float));
            }
    } else {
        put_word(reply, READER_REFUSED);
        put_word(reply, uint32_t(why.size()));
        put_bytes(reply, why.data(), why.size());
    }
    return write_all(1, reply) ? 0 : 1;
}

}  // namespace host
