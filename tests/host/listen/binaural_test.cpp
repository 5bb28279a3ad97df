// The cues a listener's ears get from each feed on headphones, with the measured set libmysofa ships.
#include "host/listen/binaural.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <random>
#include <vector>

#include "support/ear_cues.h"
#include "support/temp_files.h"

namespace {

constexpr uint32_t RATE_HZ = 11048;  // the card's usual rate

std::shared_ptr<host::Hrtf> default_hrtf() {
    auto hrtf = std::make_shared<host::Hrtf>();
    std::string error;
    if (!std::filesystem::exists(host::Hrtf::DEFAULT_PATH) || !hrtf->load(host::Hrtf::DEFAULT_PATH, error))
        return nullptr;
    return hrtf;
}

#define NEED_DEFAULT_HRTF(hrtf) \
    if (!(hrtf))                \
    GTEST_SKIP() << "no measured set at " << host::Hrtf::DEFAULT_PATH << " (Debian's libmysofa1 ships it)"

// `signal` on one feed, the others silent; left/right out.
std::vector<float> render(host::BinauralRenderer& r, host::Speaker feed, const std::vector<float>& signal) {
    std::vector<host::SpeakerFrame> feeds(signal.size(), host::SpeakerFrame{});
    for (size_t i = 0; i < signal.size(); ++i) feeds[i][feed] = signal[i];
    std::vector<float> out(2 * signal.size());
    r.process(feeds.data(), feeds.size(), out.data());
    return out;
}

double level_db(const std::vector<float>& lr, int ear) {
    double e = 0;
    for (size_t i = ear; i < lr.size(); i += 2) e += double(lr[i]) * lr[i];
    return 10 * std::log10(e / double(lr.size() / 2));
}

double right_lag_ms(const std::vector<float>& lr) {
    return test::right_lag_ms(lr.data(), lr.size() / 2, RATE_HZ);
}

// The level at each of a few frequencies (dB) of one ear's response to an impulse on `feed`.
std::vector<double> spectrum_db(host::BinauralRenderer& r, host::Speaker feed, int ear) {
    r.reset();
    std::vector<float> impulse(2048, 0.0f);
    impulse[0] = 1;
    const std::vector<float> lr = render(r, feed, impulse);
    std::vector<double> db;
    for (double f = 150; f < 4000; f *= 1.25) {
        double re = 0, im = 0;
        for (size_t n = 0; n < impulse.size(); ++n) {
            const double w = 2 * M_PI * f / RATE_HZ * double(n);
            re += lr[2 * n + size_t(ear)] * std::cos(w);
            im -= lr[2 * n + size_t(ear)] * std::sin(w);
        }
        db.push_back(10 * std::log10(re * re + im * im));
    }
    return db;
}

TEST(BinauralTest, EachFeedGivesTheCuesOfItsSpeaker) {
    const auto hrtf = default_hrtf();
    NEED_DEFAULT_HRTF(hrtf);
    host::BinauralRenderer r(hrtf);
    r.set_rate(RATE_HZ);
    ASSERT_EQ(r.error(), "");
    std::mt19937 gen(7);
    std::normal_distribution<float> d(0, 0.1f);
    std::vector<float> noise(2 * RATE_HZ);
    for (float& x : noise) x = d(gen);

    struct Case {
        host::Speaker feed;
        double min_left_louder_db, max_left_louder_db;  // left ear's level minus the right's
        double min_lag_ms, max_lag_ms;                  // the right ear's lag behind the left
    };
    const Case cases[] = {
        {host::SPEAKER_LEFT, 3, 30, 0.2, 0.4},
        {host::SPEAKER_RIGHT, -30, -3, -0.4, -0.2},
        {host::SPEAKER_CENTRE, -0.5, 0.5, -0.05, 0.05},
        {host::SPEAKER_SURROUND, -1, 1, -0.05, 0.05},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "feed " << c.feed);
        r.reset();
        const std::vector<float> lr = render(r, c.feed, noise);
        const double louder = level_db(lr, 0) - level_db(lr, 1);
        EXPECT_GE(louder, c.min_left_louder_db);
        EXPECT_LE(louder, c.max_left_louder_db);
        const double lag = right_lag_ms(lr);
        EXPECT_GE(lag, c.min_lag_ms);
        EXPECT_LE(lag, c.max_lag_ms);
    }

    // Equalised to the centre: the centre feed comes to each ear as it is, within 1 dB up to 4 kHz.
    const std::vector<double> centre = spectrum_db(r, host::SPEAKER_CENTRE, 0);
    for (double db : centre) EXPECT_NEAR(db, 0, 1);
    // The surround sounds unlike the centre at both ears: its spectrum 2 dB or more away from the
    // centre's on average (RMS over the band, where the centre's own ripple is under 1 dB).
    for (int ear : {0, 1}) {
        const std::vector<double> surround = spectrum_db(r, host::SPEAKER_SURROUND, ear);
        double squares = 0;
        for (size_t k = 0; k < centre.size(); ++k) squares += std::pow(centre[k] - surround[k], 2);
        EXPECT_GE(std::sqrt(squares / double(centre.size())), 2) << "ear " << ear;
    }
}

TEST(BinauralTest, AFileThatIsNoSofaSetIsNamedWithTheReason) {
    const std::string not_sofa = test::write_temp_file("not.sofa", "just text\n");
    struct Case {
        std::string path, reason;
    };
    const Case cases[] = {{"/nonexistent-dir/x.sofa", "No such file or directory"},
                          {not_sofa, "not a SOFA file"},
                          {"/", "Is a directory"}};
    for (const Case& c : cases) {
        host::Hrtf hrtf;
        std::string error;
        EXPECT_FALSE(hrtf.load(c.path, error));
        EXPECT_EQ(error, "cannot read the head-related impulse responses \"" + c.path + "\": " + c.reason);
    }
}

}  // namespace
