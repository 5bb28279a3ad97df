/*
 * Drives a host::LatePolicy through scripted runs of pulls and checks its answer to each one. For
 * every pull, plan() gets the frames waiting, the frames wanted and whether the pull was foreseen,
 * and answers with a hold or a number of frames to skip. A pull that isn't held is followed by
 * drained() with the frames that were lacking, so an underrun can affect later plans. The policy
 * carries state from pull to pull, so the order of steps within a sequence matters.
 */
#include "host/audio/late_policy.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// All in frames. A drop after a start or an underrun leaves the pull plus MARGIN: 2000 waiting
// gives 2000 - 512 - 24 = 1464 skipped. A drop for a lasting backlog leaves the pull plus SLACK:
// 700 beyond the pull gives 700 - 144 = 556.
constexpr size_t PERIOD = 512, MARGIN = 24, SLACK = 144;
// Counted in pulls. In the backlog sequence pulls five to eight form one window, and the drop
// comes at the eighth; a single low pull among them puts it off to the twelfth.
constexpr unsigned WINDOW = 4;

// One pull: what the ring holds and what the pull wants; what the policy should say; how many
// frames the drain that follows lacked; whether the device's pace foresaw the pull.
struct Step {
    // Rows are filled by position and both counts are size_t, so swapping them would still
    // compile.
    size_t waiting, frames;
    bool hold;
    size_t skip;
    // Reaches the policy only for a pull that plays: 200 waiting for a pull of 512 lacks 312.
    size_t silent = 0;
    bool foreseen = true;
};

struct Sequence {
    const char* what;
    std::vector<Step> steps;
};

TEST(LatePolicyTest, WhatIsLateIsDroppedAndNothingElse) {
    const Sequence sequences[] = {
        {"the first pull waits for a period, then starts with the newest period and the margin",
         {{100, PERIOD, true, 0}, {400, PERIOD, true, 0}, {2000, PERIOD, false, 2000 - PERIOD - MARGIN}}},
        {"a pull the pace did not foresee waits, and so does the one after",
         {{2000, PERIOD, true, 0, 0, false},
          {2000, PERIOD, true, 0},
          {2000, PERIOD, false, 2000 - PERIOD - MARGIN}}},
        {"pulls that never fall into a pace play after a few",
         {{2000, PERIOD, true, 0, 0, false},
          {2000, PERIOD, true, 0, 0, false},
          {2000, PERIOD, true, 0, 0, false},
          {2000, PERIOD, true, 0, 0, false},
          {2000, PERIOD, true, 0, 0, false},
          {2000, PERIOD, true, 0, 0, false},
          {2000, PERIOD, true, 0, 0, false},
          {2000, PERIOD, true, 0, 0, false},
          {2000, PERIOD, false, 2000 - PERIOD - MARGIN, 0, false}}},
        {"a short device buffer starts once it can be filled", {{300, 256, false, 300 - 256 - MARGIN}}},
        {"at its level the ring is left alone",
         {{600, PERIOD, false, 600 - PERIOD - MARGIN},
          {PERIOD + MARGIN, PERIOD, false, 0},
          {PERIOD + 100, PERIOD, false, 0},
          {PERIOD + 10, PERIOD, false, 0}}},
        {"a backlog at every pull of the window goes at its end, down to a pull and the slack",
         {{PERIOD + MARGIN, PERIOD, false, 0},
          {PERIOD + MARGIN, PERIOD, false, 0},
          {PERIOD + MARGIN, PERIOD, false, 0},
          {PERIOD + MARGIN, PERIOD, false, 0},
          {PERIOD + 900, PERIOD, false, 0},
          {PERIOD + 800, PERIOD, false, 0},
          {PERIOD + 700, PERIOD, false, 0},
          {PERIOD + 700, PERIOD, false, 700 - SLACK}}},
        {"a backlog that comes and goes is the threads' jitter and stays",
         {{PERIOD + MARGIN, PERIOD, false, 0},
          {PERIOD + MARGIN, PERIOD, false, 0},
          {PERIOD + MARGIN, PERIOD, false, 0},
          {PERIOD + MARGIN, PERIOD, false, 0},
          {PERIOD + 900, PERIOD, false, 0},
          {PERIOD + 50, PERIOD, false, 0},
          {PERIOD + 900, PERIOD, false, 0},
          {PERIOD + 900, PERIOD, false, 0},
          {PERIOD + 900, PERIOD, false, 0},
          {PERIOD + 900, PERIOD, false, 0},
          {PERIOD + 900, PERIOD, false, 0},
          {PERIOD + 900, PERIOD, false, 900 - SLACK}}},
        {"after an underrun what comes is late: down to a pull and the margin",
         {{PERIOD + MARGIN, PERIOD, false, 0},
          {200, PERIOD, false, 0, PERIOD - 200},
          {PERIOD + MARGIN + 400, PERIOD, false, 400}}},
        {"behind until a pull has more than that; once one plays in full, the rest is on time",
         {{PERIOD + MARGIN, PERIOD, false, 0},
          {0, PERIOD, false, 0, PERIOD},
          {0, PERIOD, false, 0, PERIOD},
          {100, PERIOD, false, 0, PERIOD - 100},
          {PERIOD + MARGIN + 1000, PERIOD, false, 1000},
          {PERIOD + MARGIN + 1000, PERIOD, false, 0}}},
        {"a pull that plays in full, the margin short, owes nothing",
         {{PERIOD + MARGIN, PERIOD, false, 0},
          {0, PERIOD, false, 0, PERIOD},
          {PERIOD, PERIOD, false, 0, 0},
          {PERIOD + 400, PERIOD, false, 0}}},
    };
    for (const Sequence& s : sequences) {
        SCOPED_TRACE(s.what);
        // A new policy for each sequence, so that no window, debt or start carries over from the
        // one before.
        host::LatePolicy policy(PERIOD, MARGIN, SLACK, WINDOW);
        // Each starts after a pull that found nothing, on the device's pace.
        ASSERT_TRUE(policy.plan(0, PERIOD, true).hold);
        for (size_t k = 0; k < s.steps.size(); ++k) {
            // Counts from 0 within the sequence; the opening pull above isn't included.
            SCOPED_TRACE(k);
            const Step& step = s.steps[k];
            const host::LatePolicy::Plan plan = policy.plan(step.waiting, step.frames, step.foreseen);
            EXPECT_EQ(plan.hold, step.hold);
            EXPECT_EQ(plan.skip, step.skip);
            // Follows the policy's own answer, not the expected one, since a held pull drains
            // nothing. After a wrong hold the later steps therefore run from a different state and
            // may fail too.
            if (!plan.hold) policy.drained(step.silent);
        }
    }
}

}  // namespace
