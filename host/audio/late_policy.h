// What an audio device's callback plays of what waits in its ring, so that sound is never heard
// late: given what the ring holds at a pull and how much the pull wants, how many of the oldest
// frames to drop first, or whether to hold off and play silence. Pure: the callback does the ring's
// work; this only counts.
//
// - The first pull plays only once a period waits (silence until then) and the pace foresaw this
//   pull and the one before (PullPace::foresees), so that the machine's last writes were aimed at
//   the pulls as they come; it starts with the newest period and the margin: what came before it was played
//   by the machine longer ago. A device whose pulls never fall into a pace starts after START_HOLDS.
// - After a pull that lacked frames (an underrun: the machine thread woke late or stalled), the
//   sound for that silence, when it comes, is late: the next pull that has more than it wants and
//   the margin drops the oldest down to that, so a thread that woke late costs a short gap rather
//   than a lasting lag (and what the machine made beyond the silence's count while it caught up
//   goes with it).
// - What the ring has held beyond a pull and `slack_frames` at every pull of the last
//   `window_pulls` was played longer ago than it needs to be: the oldest of it is dropped. A backlog
//   that only comes and goes is the threads' jitter, and dropping it would only make gaps.
#pragma once

#include <cstddef>
#include <cstdint>

namespace host {

class LatePolicy {
  public:
    struct Plan {
        bool hold = false;  // play silence and leave the ring alone
        size_t skip = 0;    // else: drop this many of the oldest frames, then drain
    };

    static constexpr unsigned FORESEEN_PULLS = 2;
    static constexpr unsigned START_HOLDS = 8;

    LatePolicy(size_t period_frames, size_t margin_frames, size_t slack_frames, unsigned window_pulls);

    // A pull of `frames` finds `waiting` in the ring; `foreseen`: the pull came where the device's
    // pace said it would.
    Plan plan(size_t waiting, size_t frames, bool foreseen = true);
    // The drain that followed the plan lacked `silent` frames.
    void drained(size_t silent);

    bool started() const { return started_; }

  private:
    size_t period_frames_, margin_frames_, slack_frames_;
    unsigned window_pulls_;
    bool started_ = false;
    unsigned holds_ = 0;
    unsigned foreseen_in_a_row_ = 0;
    bool behind_ = false;  // the last pull lacked frames (or this is the start): what comes is late
    size_t least_waiting_ = SIZE_MAX;  // the least the ring held in this window, after the late drop
    unsigned pulls_seen_ = 0;
};

}  // namespace host
