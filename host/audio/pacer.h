// In real time, brings the card's sound up to now just before each pull of the device's callback.
// Left alone the card hands its output over at each access and at each end of a DMA block (23 ms at
// 11025 Hz); with the pacer the device's ring holds, when the callback comes, what was played up to
// LEAD_NS before that pull, so a level change is heard about a device period plus LEAD_NS after it
// was made (see AudioDevice), with one host wake-up a period instead of one every few milliseconds.
// Until the device has pulled (or when nothing tells where its pulls fall) it paces once a period.
#pragma once

#include <functional>

#include "emu/card/tonalux.h"
#include "emu/machine.h"

namespace host {

// How long before a pull the card is brought up to now: room for the host thread waking late. A
// thread that sleeps 10 ms wakes more than 1 ms late one time in fifty on a busy machine (99% within
// 2.6 ms); with a 1 ms lead each such wake was a gap in the sound (a tenth of a second of gaps a
// minute), with 3 ms it is a few a minute, for 2 ms more latency (still within a period and 5 ms).
constexpr emu::TimeNs LEAD_NS = 3'000'000;

// Wall nanoseconds from now to the device's next pull that is at least `at_least_ns` away, or a
// negative value when it cannot say (AudioDevice::next_pull_in_ns).
using NextPull = std::function<emu::TimeNs(emu::TimeNs at_least_ns)>;

// How long the pacer waits from now for its next step: LEAD_NS before the next pull it can still
// make in time, or `period_ns` when `next_pull` cannot say.
emu::TimeNs next_pace_in_ns(const NextPull& next_pull, emu::TimeNs period_ns);

class AudioPacer {
  public:
    AudioPacer(emu::Machine& m, emu::TonaluxCard& card, emu::TimeNs period_ns, NextPull next_pull = nullptr);
    // Any sound source that hands over what it played up to now when `sync` is called.
    AudioPacer(emu::Machine& m, std::function<void()> sync, emu::TimeNs period_ns,
               NextPull next_pull = nullptr);
    // The machine time of the next step: a real-time host need not wake before it
    // (emu::RealClock::Pace::next_step).
    emu::TimeNs next_step() const { return timer_.due(); }

  private:
    void fire();

    emu::Machine& m_;
    std::function<void()> sync_;
    emu::TimeNs period_ns_;
    NextPull next_pull_;
    emu::Timer timer_;
};

}  // namespace host
