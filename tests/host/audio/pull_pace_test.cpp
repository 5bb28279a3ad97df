#include "host/audio/pull_pace.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

constexpr uint32_t RATE_HZ = 48000;
constexpr size_t PERIOD = 512;
constexpr size_t MARGIN = 24;
constexpr int64_t MS = 1'000'000;

// A device's pulls: every `every_ns` from `start_ns`, each moved by a jitter of up to `jitter_ns`
// (the same pseudo-random sequence every run), and `gap_ns` more from pull `gap_at` on.
struct Pulls {
    int64_t every_ns;
    int64_t jitter_ns = 0;
    size_t gap_at = SIZE_MAX;
    int64_t gap_ns = 0;
    size_t burst = 0;  // this many pulls at once before the first paced one (a device filling up)

    int64_t at(size_t k) const {
        if (k < burst) return 1'000 + int64_t(k) * 100'000;
        const size_t n = k - burst;
        int64_t t = 1'000 + int64_t(n + (burst ? 1 : 0)) * every_ns + (n >= gap_at ? gap_ns : 0);
        if (jitter_ns) {
            const uint64_t h = (uint64_t(n) + 1) * 0x9E3779B97F4A7C15ull;
            t += int64_t((h >> 33) % uint64_t(2 * jitter_ns + 1)) - jitter_ns;
        }
        return t;
    }
};

// Feeds `count` pulls, each finding the ring at its wanted level, and returns the pace.
host::PullPace paced(const Pulls& pulls, size_t count) {
    host::PullPace pace(RATE_HZ, PERIOD, MARGIN);
    for (size_t k = 0; k < count; ++k) pace.pull(pulls.at(k), PERIOD, PERIOD + MARGIN);
    return pace;
}

// The true rate of a device that pulls PERIOD frames every `every_ns`, over its nominal one.
double true_drift(int64_t every_ns) {
    return double(PERIOD) * 1e9 / double(every_ns) / RATE_HZ;
}

struct DriftCase {
    const char* what;
    Pulls pulls;
    size_t count;   // pulls fed
    double within;  // how near the drift must be to the device's true one
};

TEST(PullPaceTest, TheDevicesTrueRateIsFoundFromItsPulls) {
    const int64_t nominal = int64_t(PERIOD) * 1'000'000'000 / RATE_HZ;  // 10.667 ms
    const DriftCase cases[] = {
        // SDL's dummy and disk drivers sleep whole milliseconds: 6.7% fast, known from the second pull.
        {"whole milliseconds, second pull", {10 * MS}, 2, 1e-6},
        {"a nominal device, second pull", {nominal}, 2, 1e-6},
        {"a sound card 0.05% slow", {nominal + nominal / 2000}, 20, 1e-6},
        // Jittery pulls: the line through them, not the first and the last, gives the rate.
        {"1 ms of jitter, after 1 s", {10 * MS, 1 * MS}, 100, 1e-3},
        {"1 ms of jitter, after 5 s", {10 * MS, 1 * MS}, 500, 1e-4},
        // A device that fills its own buffer first pulls three periods at once.
        {"a burst of three at the start", {nominal, 0, SIZE_MAX, 0, 3}, 12, 1e-6},
        // A stall of the device starts a new line; the rate found before holds meanwhile.
        {"right after a stall", {10 * MS, 0, 300, 150 * MS}, 302, 1e-6},
        {"a stall, then 2 s", {10 * MS, 200 * 1000, 300, 150 * MS}, 500, 1e-4},
    };
    for (const DriftCase& c : cases) {
        SCOPED_TRACE(c.what);
        const host::PullPace pace = paced(c.pulls, c.count);
        EXPECT_NEAR(pace.drift(), true_drift(c.pulls.every_ns), c.within);
        // The ring at its level: no nudge.
        EXPECT_NEAR(pace.stretch(), pace.drift(), 1e-12);
    }
}

TEST(PullPaceTest, BeforeTwoPullsNothingIsKnown) {
    host::PullPace pace(RATE_HZ, PERIOD, MARGIN);
    EXPECT_EQ(pace.last_pull_ns(), 0);
    EXPECT_EQ(pace.pull_every_ns(), 0);
    EXPECT_EQ(pace.drift(), 1.0);
    pace.pull(5 * MS, PERIOD, PERIOD + MARGIN);
    EXPECT_EQ(pace.last_pull_ns(), 5 * MS);
    EXPECT_EQ(pace.pull_every_ns(), 0);
    EXPECT_EQ(pace.drift(), 1.0);
    pace.pull(15 * MS, PERIOD, PERIOD + MARGIN);
    EXPECT_EQ(pace.pull_every_ns(), 10 * MS);
}

// Far faster or slower than a device could be (a stall mistaken for a pace): held at 10%.
TEST(PullPaceTest, AnImpossibleRateIsHeldAtTheLimit) {
    EXPECT_NEAR(paced({6 * MS}, 10).drift(), 1 + host::PullPace::MAX_RATE_ERROR, 1e-12);
    EXPECT_NEAR(paced({20 * MS}, 10).drift(), 1 - host::PullPace::MAX_RATE_ERROR, 1e-12);
}

// The ring's level at a pull moves the stretch: fuller, fewer frames, and the other way, by the
// difference over FILL_TIME_CONSTANT_S of frames, at most MAX_NUDGE.
TEST(PullPaceTest, TheRingsLevelNudgesTheStretch) {
    struct Case {
        long excess;  // frames beyond a period and the margin
        double nudge;
    };
    const double per_frame = 1 / (RATE_HZ * host::PullPace::FILL_TIME_CONSTANT_S);
    const Case cases[] = {
        {0, 0},
        {96, -96 * per_frame},
        {-96, 96 * per_frame},
        {5000, -host::PullPace::MAX_NUDGE},
        {-int(PERIOD + MARGIN), host::PullPace::MAX_NUDGE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.excess);
        host::PullPace pace(RATE_HZ, PERIOD, MARGIN);
        pace.pull(1 * MS, PERIOD, PERIOD + MARGIN);
        pace.pull(11 * MS, PERIOD, size_t(long(PERIOD + MARGIN) + c.excess));
        EXPECT_NEAR(pace.stretch(), pace.drift() * (1 + c.nudge), 1e-12);
    }
}

// The next pull is foreseen from the line through the pulls: a pull that came late does not move
// the one after it, which the device's clock keeps where it was.
TEST(PullPaceTest, TheNextPullIsForeseenFromTheDevicesPaceNotFromTheLastPull) {
    struct Case {
        const char* what;
        int64_t last_moved_ns;  // the newest pull came this late
        bool foreseen;
        int64_t expected_ns;  // from the newest pull's place on the device's pace
    };
    const Case cases[] = {
        {"on its pace", 0, true, 10 * MS},
        {"the newest pull 2 ms late", 2 * MS, true, 10 * MS},
        {"the newest pull 2 ms early", -2 * MS, true, 10 * MS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host::PullPace pace(RATE_HZ, PERIOD, MARGIN);
        int64_t t = 1 * MS;
        for (int k = 0; k < 200; ++k, t += 10 * MS) pace.pull(t, PERIOD, PERIOD + MARGIN);
        pace.pull(t + c.last_moved_ns, PERIOD, PERIOD + MARGIN);
        EXPECT_EQ(pace.foresees(), c.foreseen);
        // A single pull weighs a few hundredths among those of the last seconds.
        EXPECT_NEAR(double(pace.next_pull_ns() - t), double(c.expected_ns), 0.05 * double(MS));
    }
    // Without a line, the last pull and the period.
    host::PullPace fresh(RATE_HZ, PERIOD, MARGIN);
    EXPECT_EQ(fresh.next_pull_ns(), 0);
    fresh.pull(3 * MS, PERIOD, 0);
    EXPECT_FALSE(fresh.foresees());
    EXPECT_EQ(fresh.next_pull_ns(), 3 * MS + int64_t(PERIOD) * 1'000'000'000 / RATE_HZ);
}

TEST(PullPaceTest, TheNextPullInTimeIsOneNotNearerThanAsked) {
    struct Case {
        int64_t next, every, now, at_least, expected;
    };
    const Case cases[] = {
        {0, 10 * MS, 5 * MS, 0, -1},               // not pulled yet
        {110 * MS, 0, 105 * MS, 0, -1},            // no pace known
        {110 * MS, 10 * MS, 103 * MS, 0, 7 * MS},  // the next one
        {110 * MS, 10 * MS, 103 * MS, 7 * MS, 7 * MS},
        {110 * MS, 10 * MS, 103 * MS, 8 * MS, 17 * MS},  // too near: the one after
        {110 * MS, 10 * MS, 125 * MS, 0, 5 * MS},        // passed: the first after now
        {110 * MS, 10 * MS, 125 * MS, 6 * MS, 15 * MS},
    };
    for (const Case& c : cases)
        EXPECT_EQ(host::next_pull_in_ns(c.next, c.every, c.now, c.at_least), c.expected)
            << c.now << " " << c.at_least;
}

}  // namespace
