// The receiver's four feeds as virtual speakers around a listener's head, for headphones: each
// speaker's sound reaches each ear through the measured head-related impulse responses (Hrtf) of its
// direction, where a home receiver's speakers stand: left 30 degrees to the left, centre ahead,
// right 30 degrees to the right, and the mono surround from two speakers 110 degrees to either side.
//
// The mono surround is spread over its two speakers decorrelated, as receivers and their surround
// processing do it, so that it sounds around and behind the head rather than as one phantom source
// inside it: one speaker gets the surround plus a copy DECORRELATION_DELAY_S late, the other the
// surround minus that copy (complementary comb filters). Their powers add up to the surround's own at
// every frequency, and neither leads the other, so the surround stays in the middle. The two are
// folded into one response per ear, so the surround costs one convolution like the other feeds.
//
// All of it runs at the card's rate through one partitioned FFT convolution of BLOCK_S blocks. At the
// card's usual rates (blocks of up to HEAD_MOST_FRAMES) the first block of each response is
// convolved directly, so that the headphones add no latency, and responses of up to
// DIRECT_MOST_TAPS (the measured set's at 11 kHz) are convolved directly whole, with no transform:
// in real time, where a device period's frames come to a thread gone cold every 10 ms, that costs
// a third of the transforms' 40 us a wake. Above those rates the head would cost more than a 3 ms
// block of latency is worth, and the block is the latency added.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/dsp/partitioned_convolver.h"
#include "host/listen/hrtf.h"
#include "host/receiver/speakers.h"

namespace host {

class BinauralRenderer {
  public:
    static constexpr double FRONT_DEG = 30;
    static constexpr double SURROUND_DEG = 110;
    static constexpr double DECORRELATION_DELAY_S = 0.004;
    // The late copy's share: the combs' peaks and dips 7 dB apart, enough to decorrelate without a
    // comb's hollow sound.
    static constexpr double DECORRELATION_SHARE = 0.38;
    static constexpr double BLOCK_S = 0.003;
    static constexpr size_t HEAD_MOST_FRAMES = 32;
    static constexpr size_t DIRECT_MOST_TAPS = 384;
    // The centre equaliser: its length, and the most it lifts (the measurement's deepest lows).
    static constexpr double EQUALISER_S = 0.006;
    static constexpr double MAX_BOOST_DB = 20;

    // Bumped whenever the responses are made otherwise, so that no cache gives old ones.
    static constexpr int CACHE_VERSION = 1;

    // With a `cache_dir` (response_cache.h), responses prepared once for a file and a rate are
    // taken from there by later runs; "" prepares them every time.
    explicit BinauralRenderer(std::shared_ptr<const Hrtf> hrtf, std::string cache_dir = "");

    // A new rate gets the responses resampled to it (or from the cache) and starts from silence;
    // the same rate does nothing. If libmysofa cannot give them, the renderer is silent and error()
    // says why.
    void set_rate(uint32_t rate_hz);
    uint32_t rate_hz() const { return rate_hz_; }
    // Silence in the convolution's memory.
    void reset() {
        if (convolver_) convolver_->reset();
    }
    const std::string& error() const { return error_; }
    size_t latency_frames() const { return convolver_ ? convolver_->latency_frames() : 0; }

    // `count` frames of the four feeds in, `count` left/right frames out.
    void process(const SpeakerFrame* feeds, size_t count, float* left_right);

    // The response of one feed to each ear at the current rate (for the curious and the tests).
    const EarResponses& responses(Speaker s) const { return responses_[s]; }

  private:
    std::string cache_key(uint32_t rate_hz) const;
    bool prepare(uint32_t rate_hz);  // responses_ from the file, false with error_

    std::shared_ptr<const Hrtf> hrtf_;
    std::string cache_dir_;
    uint32_t rate_hz_ = 0;
    std::string error_;
    EarResponses responses_[SPEAKER_COUNT];
    std::unique_ptr<PartitionedConvolver> convolver_;
};

}  // namespace host
