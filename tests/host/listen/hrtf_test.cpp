// The responses read for a few directions only are libmysofa's own for the whole set.
#include "host/listen/hrtf.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "lazy/mysofa_library.h"

namespace {

// libmysofa's easy path over the whole set, as the reference.
std::vector<host::EarResponses> whole_set_responses(uint32_t rate_hz,
                                                    const std::vector<double>& azimuths_deg) {
    std::ifstream in(host::Hrtf::DEFAULT_PATH, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    const std::string data = all.str();
    int taps = 0, err = 0;
    // The rate goes in at opening, so the library resamples the whole set here and sets `taps` to
    // the length at that rate; every buffer below depends on it. The pointer closes the handle on
    // each way out.
    std::unique_ptr<MYSOFA_EASY, decltype(host::mysofa().close)> easy(
        host::mysofa().open_data(data.data(), long(data.size()), float(rate_hz), &taps, &err),
        host::mysofa().close);
    EXPECT_TRUE(easy && err == MYSOFA_OK);
    std::vector<host::EarResponses> out;
    // EXPECT_TRUE only records a failure, so without this return the null handle would be
    // dereferenced below. The empty result then fails the caller's size check.
    if (!easy) return out;
    for (const double azimuth : azimuths_deg) {
        // SOFA counts azimuth anticlockwise and the callers clockwise, hence the sign: -30 becomes
        // +30, on the left. s2c then turns the triple into Cartesian coordinates in place, as the
        // lookup takes them.
        float where[3] = {float(-azimuth), 0.0f, easy->lookup->radius_max};
        host::mysofa().s2c(where);
        const auto length = static_cast<size_t>(taps);
        std::vector<float> left(length), right(length);
        float delay_left = 0, delay_right = 0;
        host::mysofa().getfilter_float(easy.get(), where[0], where[1], where[2], left.data(), right.data(),
                                       &delay_left, &delay_right);
        host::EarResponses r;
        // The delay comes in seconds and becomes whole samples of leading silence: 0.0005 s at
        // 11048 Hz is 5.5, so 6 zeros. A negative one is held at 0, since cast to size_t it would
        // ask for an enormous length. The two ears may end up with different lengths.
        r.left.assign(size_t(std::lround(std::max(0.0f, delay_left) * float(rate_hz))), 0.0f);
        r.right.assign(size_t(std::lround(std::max(0.0f, delay_right) * float(rate_hz))), 0.0f);
        r.left.insert(r.left.end(), left.begin(), left.end());
        r.right.insert(r.right.end(), right.begin(), right.end());
        out.push_back(std::move(r));
    }
    return out;
}

TEST(HrtfTest, ResponsesForAFewDirectionsAreTheWholeSetsToTheBit) {
    if (!std::filesystem::exists(host::Hrtf::DEFAULT_PATH))
        GTEST_SKIP() << "no measured set at " << host::Hrtf::DEFAULT_PATH
                     << " (Debian's libmysofa1 ships it)";
    host::Hrtf hrtf;
    std::string error;
    ASSERT_TRUE(hrtf.load(host::Hrtf::DEFAULT_PATH, error)) << error;
    // The listening layout's speakers and directions between and behind the measured ones; the card's
    // usual rate, a device's, and the set's own (nothing to resample).
    const std::vector<double> azimuths{-110, -30, 0, 30, 110, 47.5, 180};
    for (const uint32_t rate : {11048u, 48000u, 44100u}) {
        SCOPED_TRACE(rate);
        std::vector<host::EarResponses> got;
        ASSERT_TRUE(hrtf.responses(rate, azimuths, got, error)) << error;
        const std::vector<host::EarResponses> want = whole_set_responses(rate, azimuths);
        // Fatal, because the loop indexes `want` by the size of `got`.
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < got.size(); ++i) {
            SCOPED_TRACE(azimuths[i]);
            // Vector equality covers length as well as samples, with no tolerance, so a delay
            // rounded differently by one sample fails too.
            EXPECT_EQ(got[i].left, want[i].left);
            EXPECT_EQ(got[i].right, want[i].right);
        }
    }
}

}  // namespace
