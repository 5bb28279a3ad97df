// Where and how fast an audio device's callback pulls frames, worked out from the pulls alone:
// the callback tells each pull's time, its frames and what the ring held, and learns at what
// stretch the card's frames are to be resampled so that the ring keeps its level. Pure: the times
// are any clock's nanoseconds (the steady clock in a run, a test's own).
//
// No device's clock runs exactly with the wall clock the machine follows (SDL's dummy and disk
// drivers pull 512 frames every 10 ms, 5-7% fast at 48 kHz; a sound card is off by some parts in ten
// thousand), so the device's true rate is the slope of the frames it has taken against the times it
// took them: a least-squares line through the pulls, the older ones weighing less (RATE_MEMORY_S),
// which holds from the second pull on (so the first gaps of a fast device are not heard), and
// is not thrown off by one late pull as a rate from the first pull to the last would be. A pull
// more than two periods after the last (the device stalled) starts a new line, and so does a
// burst of quick pulls at the start, when the device fills its own buffer; the old rate is kept
// until the new line spans as much time as the old one did or SETTLED_S.
//
// On top, the ring's level is nudged toward a period plus `margin_frames` at each pull: a stretch
// at most MAX_NUDGE either way, FILL_TIME_CONSTANT_S to undo a difference (a few cents of pitch).
#pragma once

#include <cstddef>
#include <cstdint>

namespace host {

class PullPace {
  public:
    static constexpr double RATE_MEMORY_S = 4;
    static constexpr double SETTLED_S = 1;
    // Further from the nominal rate than any device's pace could be: the estimate is held here.
    static constexpr double MAX_RATE_ERROR = 0.1;
    static constexpr double FILL_TIME_CONSTANT_S = 0.2;
    static constexpr double MAX_NUDGE = 0.01;
    // The pulls of a line's first this many periods may be bursts (the device filling its buffer).
    static constexpr unsigned BURST_PERIODS = 8;

    PullPace(uint32_t rate_hz, size_t period_frames, size_t margin_frames);

    // A pull of `frames` at `now_ns` that found `waiting` frames in the ring.
    void pull(int64_t now_ns, size_t frames, size_t waiting);

    int64_t last_pull_ns() const { return last_ns_; }  // 0 before the first pull
    // The time between pulls, averaged over the paced ones; 0 until there is one.
    int64_t pull_every_ns() const { return every_ns_; }
    // Whether the next pull's time is known from the device's own pace (a line of two pulls or
    // more), rather than guessed from the last pull and the period.
    bool foresees() const { return on_line_ && line_span_s_ > 0; }
    // When the next pull should come: on the line, where its frames are due (one pull late or
    // early does not move it); else the last pull and the time between pulls. 0 before any pull.
    int64_t next_pull_ns() const;
    // The device's true rate over its nominal one, as the pulls show it (1 until they do).
    double drift() const { return drift_; }
    // The device's frames per frame of its nominal rate that keep the ring at its level.
    double stretch() const { return stretch_; }

  private:
    void start_line();
    int64_t line_next_ns() const;  // 0: no line
    int64_t last_next_ns() const;

    uint32_t rate_hz_;
    size_t margin_frames_;
    int64_t period_ns_;
    int64_t last_ns_ = 0;
    int64_t every_ns_ = 0;
    size_t last_frames_ = 0;  // taken by the last pull: where the line's next point lies
    bool on_line_ = false;    // the last pull is the line's newest point
    // The line's weighted sums, in seconds and frames from its newest point.
    double s0_ = 0, st_ = 0, sf_ = 0, stt_ = 0, stf_ = 0;
    double line_span_s_ = 0;   // from the line's first point to its newest
    double drift_span_s_ = 0;  // of the line the drift in use came from
    double drift_ = 1;
    double stretch_ = 1;
};

// Nanoseconds from `now_ns` to the first pull at least `at_least_ns` away, of the pulls every
// `every_ns` from `next_pull_ns` on (PullPace::next_pull_ns); negative when nothing is known yet.
int64_t next_pull_in_ns(int64_t next_pull_ns, int64_t every_ns, int64_t now_ns, int64_t at_least_ns);

}  // namespace host
