// The feeds' levels as the picture draws them: the run's windows merged into buckets (their mean
// power), then averaged over FEED_SMOOTHING_S so that the picture shows where the sound is rather
// than every syllable. Only a stretch without sound (the next window starting after the last one
// ended) breaks the lines.
#pragma once

#include <array>
#include <vector>

#include "host/plot/series.h"

namespace host {

constexpr double FEED_SMOOTHING_S = 0.15;

// A bucket of a stretch of sound: its windows' length and energy, and its smoothed levels.
struct FeedBucket {
    long index = 0;  // its start in buckets from the run's start
    double length = 0;
    std::array<double, SPEAKER_COUNT> energy{};
    std::array<double, SPEAKER_COUNT> db{};  // smoothed
};
using FeedStretch = std::vector<FeedBucket>;

// The windows in buckets of `bucket_s`, a stretch for each stretch of sound, each bucket's levels
// the mean power of the buckets within FEED_SMOOTHING_S around it.
std::vector<FeedStretch> smoothed_feeds(const std::vector<LevelWindow>& levels, double bucket_s);

}  // namespace host
