// The device's pulls and the machine's writes on one synthetic clock: what the callback plays, how
// late, and where it plays silence, for devices that run fast or jitter and a machine thread that
// stalls or wakes late. The machine writes as a real-time run does (host/audio/pacer.h): a lead
// before each pull it foresees, everything played up to then, resampled at the pace's stretch.
#include "host/audio/device_pull.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "host/audio/device.h"
#include "host/audio/pacer.h"

namespace {

constexpr uint32_t RATE_HZ = 48000;
constexpr size_t PERIOD = host::AudioDevice::DEVICE_PERIOD_FRAMES;
constexpr int64_t MS = 1'000'000;
constexpr int64_t PERIOD_NS = int64_t(PERIOD) * 1'000'000'000 / RATE_HZ;
constexpr size_t frames_in(int64_t ns) {
    return size_t(ns * RATE_HZ / 1'000'000'000);
}

struct Scenario {
    const char* what;
    int64_t pull_every_ns;
    int64_t jitter_ns = 0;
    int64_t stall_at_ns = -1, stall_ns = 0;  // the machine's thread held up
    // Expected: silence played once playing, at most (frames); the latest any frame is heard from
    // `settled_ns` on (from its machine time to the device playing it).
    size_t most_silent = 0;
    int64_t settled_ns = 200 * MS;
    double most_late_ms = 0;
    // The pulls are each the last one plus the period and up to jitter_ns more (a driver that
    // sleeps between them) rather than a clock's, each up to jitter_ns off.
    bool walk = false;
};

struct Outcome {
    size_t silent = 0;
    size_t late_dropped = 0;
    double latest_ms = 0;  // from settled_ns on
    bool started = false;
};

Outcome play(const Scenario& s, int64_t run_ns) {
    host::AudioRing ring(host::AudioDevice::RING_PERIODS * PERIOD, 1);
    host::PullPace pace(RATE_HZ, PERIOD, frames_in(host::AudioDevice::FILL_MARGIN_NS));
    host::LatePolicy policy(PERIOD, frames_in(host::AudioDevice::FILL_MARGIN_NS),
                            frames_in(host::AudioDevice::LATE_SLACK_NS),
                            host::AudioDevice::LATE_WINDOW_CALLBACKS);
    Outcome o;
    std::vector<float> out(PERIOD), burst;
    int64_t rendered_ns = 0;  // the machine has written what it played up to here
    double owed = 0;          // device frames short of a whole one, carried to the next write
    int64_t wake = 0;
    size_t pull = 0;
    std::vector<int64_t> walked{5 * MS};
    auto pull_at = [&](size_t k) {
        auto random = [](size_t n, int64_t most) {
            const uint64_t h = (uint64_t(n) + 1) * 0x9E3779B97F4A7C15ull;
            return most ? int64_t((h >> 33) % uint64_t(most + 1)) : 0;
        };
        if (!s.walk) return 5 * MS + int64_t(k) * s.pull_every_ns + random(k, 2 * s.jitter_ns) - s.jitter_ns;
        while (walked.size() <= k)
            walked.push_back(walked.back() + s.pull_every_ns + random(walked.size(), s.jitter_ns));
        return walked[k];
    };
    while (true) {
        const int64_t next_pull = pull_at(pull);
        if (std::min(wake, next_pull) >= run_ns) break;
        if (wake < next_pull) {
            // The machine: held up through a stall, then all it played meanwhile at once.
            if (s.stall_at_ns >= 0 && wake >= s.stall_at_ns && wake < s.stall_at_ns + s.stall_ns) {
                wake = s.stall_at_ns + s.stall_ns;
                continue;
            }
            const double made = double(wake - rendered_ns) * 1e-9 * RATE_HZ * pace.stretch() + owed;
            const auto n = size_t(made);
            owed = made - double(n);
            burst.resize(n);
            // Each frame carries the machine time it was played at (ms, and 1000 so it is never 0).
            for (size_t i = 0; i < n; ++i)
                burst[i] = float(
                    1000 +
                    (double(rendered_ns) + double(wake - rendered_ns) * double(i + 1) / double(n)) / 1e6);
            if (n) ring.push(burst.data(), std::min(n, ring.capacity() - ring.size()));
            rendered_ns = wake;
            const int64_t every = pace.pull_every_ns() ? pace.pull_every_ns() : PERIOD_NS;
            const int64_t in = host::next_pull_in_ns(pace.next_pull_ns(), every, wake, host::LEAD_NS + MS);
            wake += in < 0 ? PERIOD_NS : in - host::LEAD_NS;
            continue;
        }
        const host::PullResult r = host::serve_pull(ring, pace, policy, next_pull, out.data(), PERIOD);
        o.started = o.started || policy.started();
        o.silent += r.silent;
        o.late_dropped += r.late;
        if (next_pull >= s.settled_ns)
            for (size_t i = 0; i < PERIOD; ++i)
                if (out[i] != 0)
                    o.latest_ms =
                        std::max(o.latest_ms, (double(next_pull) + double(i) * 1e9 / RATE_HZ) / 1e6 -
                                                  (double(out[i]) - 1000));
        ++pull;
    }
    return o;
}

TEST(DevicePullTest, TheSoundComesWithoutGapsAndOnTime) {
    // The latest a frame may play: the lead, the margin and a period, and the pulls' own jitter.
    const double on_time_ms = double(host::LEAD_NS + host::AudioDevice::FILL_MARGIN_NS + PERIOD_NS) / 1e6;
    const Scenario scenarios[] = {
        {"a device that pulls in its own time", PERIOD_NS, 0, -1, 0, 0, 200 * MS, on_time_ms + 0.5},
        // SDL's disk and dummy drivers: 6.7% fast from the first pull, no gap at the start.
        {"a device whose pulls come 6.7% fast", 10 * MS, 0, -1, 0, 0, 200 * MS, on_time_ms + 0.5},
        {"a device that pulls 0.1% slow", PERIOD_NS + PERIOD_NS / 1000, 0, -1, 0, 0, 200 * MS,
         on_time_ms + 0.5},
        // A few frames short while the line through the pulls settles.
        {"pulls a millisecond early or late", PERIOD_NS, MS, -1, 0, 16, 200 * MS, on_time_ms + 1.5},
        // SDL's dummy and disk drivers: a pull, then a sleep of whole milliseconds that may run long.
        // The margin (0.5 ms) is less than the sleeps' 2 ms: a few frames short now and then.
        {"pulls that are the last one and a sleep", 10 * MS, 2 * MS, -1, 0, 400, 200 * MS, on_time_ms + 6,
         true},
        // A stall plays silence while it lasts; what the machine hands over at its end is late and
        // dropped at the next pull, so that the sound is on time again at once.
        {"a machine that stalls for 150 ms", PERIOD_NS, 0, 1000 * MS, 150 * MS,
         frames_in(150 * MS) + 2 * PERIOD, 1150 * MS + 2 * PERIOD_NS, on_time_ms + 0.5},
        // A wake 5 ms late misses one pull in part; the sound for that silence is dropped.
        {"a machine that wakes 5 ms late once", PERIOD_NS, 0, 1000 * MS, 5 * MS, frames_in(5 * MS),
         1005 * MS + PERIOD_NS, on_time_ms + 0.5},
    };
    for (const Scenario& s : scenarios) {
        SCOPED_TRACE(s.what);
        const Outcome o = play(s, 3000 * MS);
        EXPECT_TRUE(o.started);
        EXPECT_LE(o.silent, s.most_silent);
        EXPECT_GT(o.latest_ms, 0);
        EXPECT_LE(o.latest_ms, s.most_late_ms);
    }
}

}  // namespace
