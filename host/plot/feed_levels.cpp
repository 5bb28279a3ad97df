/*
 * Turns a run's level windows into smoothed decibel curves, in two passes over the same stretches.
 * The first adds each window's length and energy to a bucket; the second reads those sums from
 * neighbouring buckets and writes only the decibel values, so it can work in place. Summing energy
 * rather than mean power makes windows of different lengths count by their duration.
 */
#include "host/plot/feed_levels.h"

#include <algorithm>
#include <cmath>

namespace host {

namespace {

// The windows merged into buckets, a stretch for each stretch of sound.
std::vector<FeedStretch> buckets(const std::vector<LevelWindow>& levels, double bucket_s) {
    std::vector<FeedStretch> runs;
    emu::TimeNs last_end_ns = 0;
    for (const LevelWindow& w : levels) {
        // A window goes whole into the bucket that holds its start, even when it runs on into the
        // next.
        const long index = long(seconds(w.start_ns) / bucket_s);
        if (runs.empty() || w.start_ns > last_end_ns) runs.emplace_back();
        last_end_ns = w.start_ns + w.length_ns;
        FeedStretch& run = runs.back();
        if (run.empty() || run.back().index != index) run.push_back({index, 0, {}, {}});
        run.back().length += seconds(w.length_ns);
        for (int k = 0; k < SPEAKER_COUNT; ++k)
            run.back().energy[size_t(k)] += w.mean_square[size_t(k)] * seconds(w.length_ns);
    }
    return runs;
}

// Each bucket's levels: the mean power of the buckets within FEED_SMOOTHING_S around it.
void smooth(std::vector<FeedStretch>& runs, double bucket_s) {
    // Buckets of 0.02 s give 0.075 / 0.02 = 3.75, rounded to 4 on each side: up to 9 buckets are
    // averaged.
    const long reach = std::lround(FEED_SMOOTHING_S / 2 / bucket_s);
    for (FeedStretch& run : runs)
        for (size_t i = 0; i < run.size(); ++i) {
            // Compared before subtracting, since size_t would wrap below 0 near a stretch's start.
            const size_t from = i > size_t(reach) ? i - size_t(reach) : 0;
            const size_t to = std::min(run.size(), i + size_t(reach) + 1);
            LevelWindow merged;
            double length = 0;
            for (size_t j = from; j < to; ++j) {
                length += run[j].length;
                for (int k = 0; k < SPEAKER_COUNT; ++k)
                    merged.mean_square[size_t(k)] += run[j].energy[size_t(k)];
            }
            for (int k = 0; k < SPEAKER_COUNT; ++k) {
                merged.mean_square[size_t(k)] = length > 0 ? merged.mean_square[size_t(k)] / length : 0;
                run[i].db[size_t(k)] = level_db(merged, Speaker(k));
            }
        }
}

}  // namespace

std::vector<FeedStretch> smoothed_feeds(const std::vector<LevelWindow>& levels, double bucket_s) {
    std::vector<FeedStretch> runs = buckets(levels, bucket_s);
    smooth(runs, bucket_s);
    return runs;
}

}  // namespace host
