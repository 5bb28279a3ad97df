// The decoder runs in blocks (the steering once per block, the matrix gliding in between); here it
// is held against the same design worked out frame by frame, kept below as it was first written:
// its levels averaged every frame in double, the steering every millisecond and held until the next.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "host/dsp/biquad.h"
#include "host/receiver/surround_decoder.h"

namespace {

using host::Speaker;
using host::SPEAKER_COUNT;
using host::SpeakerFrame;

// Reference for the first test. process() updates four running power averages, calls steer() about
// once a millisecond to rebuild the 4x2 matrix from them, and applies that matrix to the same
// frame. Only the surround feed then goes through filters and a delay. State carries over from
// frame to frame, so frames must arrive in stream order and each signal needs a new instance.
class FrameByFrameDecoder {
  public:
    explicit FrameByFrameDecoder(uint32_t rate_hz) : rate_hz_(rate_hz) {
        const double rate = rate_hz;
        high_pass_ = host::Biquad::high_pass(host::SurroundDecoder::SURROUND_LOW_HZ, rate);
        // Close to or above half the sample rate the low pass is not designed. low_pass_ then
        // stays default-constructed, and process() still runs the surround through it.
        if (host::SurroundDecoder::SURROUND_HIGH_HZ < 0.45 * rate)
            low_pass_ = host::Biquad::low_pass(host::SurroundDecoder::SURROUND_HIGH_HZ, rate);
        // The length in frames is the delay itself. process() indexes the line without checking
        // its size, so rate and delay must come to at least one frame.
        delay_line_.assign(size_t(std::lround(host::SurroundDecoder::SURROUND_DELAY_S * rate)), 0.0f);
        // One-pole averaging: after STEERING_TIME_S of a constant input, a level has covered 1 -
        // 1/e, about 63 %, of the way to it.
        smoothing_ = 1 - std::exp(-1 / (host::SurroundDecoder::STEERING_TIME_S * rate));
        set_passive();
    }

    SpeakerFrame process(float lt, float rt) {
        // Scaling by 1/sqrt2 keeps the power: sum² + diff² equals lt² + rt², so all four levels
        // are on one scale and steer() can compare them.
        const double sum = (double(lt) + rt) * INV_SQRT2, diff = (double(lt) - rt) * INV_SQRT2;
        level_l_ += smoothing_ * (double(lt) * lt - level_l_);
        level_r_ += smoothing_ * (double(rt) * rt - level_r_);
        level_sum_ += smoothing_ * (sum * sum - level_sum_);
        level_diff_ += smoothing_ * (diff * diff - level_diff_);
        // The counter starts at 0, so the very first frame steers. The interval is truncated to
        // whole frames (11 at 11025 Hz, 22 at 22050, 48 at 48000), and the minimum of 1 keeps the
        // decrement below from wrapping at rates under 1000 Hz.
        if (until_steer_ == 0) {
            steer();
            until_steer_ = std::max<uint32_t>(1, rate_hz_ / 1000);
        }
        --until_steer_;
        SpeakerFrame out;
        for (int k = 0; k < SPEAKER_COUNT; ++k) out[k] = matrix_[k][0] * lt + matrix_[k][1] * rt;
        float s = low_pass_.process(high_pass_.process(out[host::SPEAKER_SURROUND]));
        // The swap stores the new sample and takes out the one written a full line length earlier.
        // The line starts as zeros, so the surround is silent for the first delay.
        std::swap(s, delay_line_[delay_pos_]);
        if (++delay_pos_ == delay_line_.size()) delay_pos_ = 0;
        out[host::SPEAKER_SURROUND] = s;
        return out;
    }

  private:
    static constexpr float INV_SQRT2 = float(std::numbers::sqrt2 / 2);
    static constexpr double HALF_SQRT2 = std::numbers::sqrt2 / 2;
    static constexpr double PI_ = std::numbers::pi;
    static constexpr float PASSIVE[SPEAKER_COUNT][2] = {
        {1, 0}, {INV_SQRT2, INV_SQRT2}, {0, 1}, {INV_SQRT2, -INV_SQRT2}};
    // Unit vectors in the (Lt, Rt) plane, one per feed in the same order as PASSIVE. Their dot
    // product with the dominant direction is the cosine of the angle between them.
    static constexpr double FEED_DIRECTION[SPEAKER_COUNT][2] = {
        {1, 0}, {HALF_SQRT2, HALF_SQRT2}, {0, 1}, {HALF_SQRT2, -HALF_SQRT2}};

    void set_passive() {
        for (int k = 0; k < SPEAKER_COUNT; ++k) matrix_[k][0] = PASSIVE[k][0], matrix_[k][1] = PASSIVE[k][1];
    }

    void steer() {
        const double total = level_l_ + level_r_;
        // In near silence there is no direction to find and the divisions below would be by almost
        // nothing. Clearing the levels also makes the next sound start its averages from zero.
        if (total < 1e-10) {
            level_l_ = level_r_ = level_sum_ = level_diff_ = 0;
            set_passive();
            return;
        }
        // For one source at angle a with power P, x is P cos 2a and y is P sin 2a, so r equals P
        // and dominance is 1. Equal, uncorrelated channels give x and y near 0, so dominance is
        // near 0 too.
        const double x = level_l_ - level_r_, y = level_sum_ - level_diff_;
        const double r = std::sqrt(x * x + y * y);
        const double dominance = std::min(1.0, r / total);
        double e0 = 1, e1 = 0;
        // Half-angle formulas turn (x, y) into the unit direction (e0, e1) = (cos a, sin a) with
        // e0 never negative. In the centre x = 0 and y = r, giving 0.707 and 0.707; at the
        // surround y = -r gives 0.707 and -0.707. Near the right e0 vanishes, so e1 is set instead
        // of divided.
        if (r > 0) {
            e0 = std::sqrt(std::max(0.0, 0.5 * (1 + x / r)));
            e1 = e0 > 1e-9 ? y / (2 * r * e0) : 1.0;
        }
        // c is the gain the passive matrix gives the dominant sound in each feed; wanted is cos 2θ
        // for an angle θ under 45 degrees from the feed's axis and 0 beyond. Halfway between left
        // and centre both have c = 0.924 and wanted 0.707, whose squares add up to 1, while right
        // and surround get 0.
        double c[SPEAKER_COUNT], wanted[SPEAKER_COUNT];
        for (int k = 0; k < SPEAKER_COUNT; ++k) {
            c[k] = e0 * FEED_DIRECTION[k][0] + e1 * FEED_DIRECTION[k][1];
            wanted[k] = c[k] * c[k] > 0.5 ? std::copysign(2 * c[k] * c[k] - 1, c[k]) : 0.0;
        }
        // Between the right and the surround the right feed takes the surround's polarity, turning
        // over through none up to 15 degrees off the right.
        const int right = host::SPEAKER_RIGHT, surround = host::SPEAKER_SURROUND;
        // Both tests pass only between these two axes. 15 degrees off the right, pan is 0.866 and
        // t reaches 1, so right becomes +0.866 and surround 0.5. At t = 0.5 the right is 0 and the
        // surround carries everything. Taking the surround from the right keeps the squares adding
        // up to 1 throughout.
        if (c[surround] * c[surround] > 0.5 && c[right] * c[right] > 0.5) {
            const double pan = 2 * c[right] * c[right] - 1;
            const double t = std::clamp((1 - pan) / (1 - std::cos(PI_ / 6)), 0.0, 1.0);
            wanted[right] = -pan * std::cos(PI_ * t);
            wanted[surround] = std::sqrt(std::max(0.0, 1 - wanted[right] * wanted[right]));
        }
        // Since (e0, e1) has length 1, this changes the gain along the dominant direction from c
        // to c + dominance * (wanted - c). A signal at right angles to it keeps its passive gain.
        for (int k = 0; k < SPEAKER_COUNT; ++k) {
            const double correction = dominance * (wanted[k] - c[k]);
            matrix_[k][0] = float(PASSIVE[k][0] + correction * e0);
            matrix_[k][1] = float(PASSIVE[k][1] + correction * e1);
        }
    }

    uint32_t rate_hz_;
    float matrix_[SPEAKER_COUNT][2] = {};
    host::Biquad high_pass_, low_pass_;
    std::vector<float> delay_line_;
    size_t delay_pos_ = 0;
    double smoothing_ = 0;
    // Averages of squares, not amplitudes. level_sum_ + level_diff_ equals level_l_ + level_r_ up
    // to rounding.
    double level_l_ = 0, level_r_ = 0, level_sum_ = 0, level_diff_ = 0;
    unsigned until_steer_ = 0;
};

// Two seconds of 16-bit stereo, interleaved.
using Stereo = std::vector<int16_t>;

int16_t pcm(double x) {
    // The upper clamp makes full scale round to 32767; 32768 would not fit in int16_t. -1 gives
    // exactly -32768.
    return int16_t(std::lround(std::clamp(x, -1.0, 32767.0 / 32768) * 32768));
}

// A mono signal panned to `angle(t)` on the circle of directions (0 left, pi/4 centre, pi/2 right,
// -pi/4 surround): Lt = cos, Rt = sin, which puts the surround's signal out of phase.
Stereo panned(uint32_t rate, const std::function<double(double)>& mono,
              const std::function<double(double)>& angle) {
    Stereo s;
    for (uint32_t i = 0; i < 2 * rate; ++i) {
        const double t = double(i) / rate, x = mono(t), a = angle(t);
        s.push_back(pcm(x * std::cos(a)));
        s.push_back(pcm(x * std::sin(a)));
    }
    return s;
}

struct Signal {
    const char* name;
    std::function<Stereo(uint32_t rate)> make;
};

std::function<double(double)> tone(double hz) {
    return [hz](double t) { return 0.5 * std::sin(2 * std::numbers::pi * hz * t); };
}
std::function<double(double)> at(double angle) {
    return [angle](double) { return angle; };
}
Stereo noise(uint32_t rate, double correlation) {
    std::mt19937 gen(5);
    std::normal_distribution<double> d(0, 0.15);
    Stereo s;
    for (uint32_t i = 0; i < 2 * rate; ++i) {
        const double common = d(gen), own_l = d(gen), own_r = d(gen);
        s.push_back(pcm(correlation * common + (1 - correlation) * own_l));
        s.push_back(pcm(correlation * common + (1 - correlation) * own_r));
    }
    return s;
}

const double PI = std::numbers::pi;
const Signal SIGNALS[] = {
    {"1 kHz tone on the left", [](uint32_t r) { return panned(r, tone(1000), at(0)); }},
    {"300 Hz tone in the centre", [](uint32_t r) { return panned(r, tone(300), at(PI / 4)); }},
    {"1 kHz tone on the right", [](uint32_t r) { return panned(r, tone(1000), at(PI / 2)); }},
    {"500 Hz tone at the back", [](uint32_t r) { return panned(r, tone(500), at(-PI / 4)); }},
    {"700 Hz tone between left and centre", [](uint32_t r) { return panned(r, tone(700), at(PI / 8)); }},
    // Once round the circle in two seconds, through every speaker.
    {"a tone moving round",
     [](uint32_t r) { return panned(r, tone(440), [](double t) { return PI / 2 * t; }); }},
    {"a syllable-like burst moving front to back",
     [](uint32_t r) {
         return panned(
             r,
             [](double t) {
                 // The loudness swings between 0.2 and 1 of the 0.5 peak four times a second,
                 // while the angle goes from pi/4 through the left at one second to -pi/4 at the
                 // end.
                 return (0.6 + 0.4 * std::sin(2 * PI * 4 * t)) * 0.5 * std::sin(2 * PI * 220 * t);
             },
             [](double t) { return PI / 4 - PI / 4 * t; });
     }},
    // What a key does in the demo: the sound jumps from one place to another.
    {"a tone jumping from the centre to front left",
     [](uint32_t r) { return panned(r, tone(330), [](double t) { return t < 1.05 ? PI / 4 : PI / 8; }); }},
    {"a tone starting out of silence on the right",
     [](uint32_t r) {
         // 0.55 s falls inside a 100 ms energy window, as does the jump at 1.05 s above, so the
         // transition itself is compared and not only the steady sound around it.
         return panned(
             r, [](double t) { return t < 0.55 ? 0.0 : tone(600)(t); }, at(PI / 2));
     }},
    {"diffuse noise", [](uint32_t r) { return noise(r, 0); }},
    {"half-correlated noise", [](uint32_t r) { return noise(r, 0.5); }},
    {"silence", [](uint32_t r) { return Stereo(4 * r, 0); }},
};

constexpr uint32_t RATES[] = {11025, 22050, 48000};

// Each feed's energy in 100 ms windows, the first 200 ms (the filters, the delay and the steering
// settling) left out.
std::vector<std::array<double, SPEAKER_COUNT>> window_energies(const std::vector<SpeakerFrame>& feeds,
                                                               uint32_t rate) {
    std::vector<std::array<double, SPEAKER_COUNT>> windows;
    const size_t window = rate / 10;
    // A last partial window is dropped. Two seconds of signal give 18 windows at each of RATES.
    for (size_t from = rate / 5; from + window <= feeds.size(); from += window) {
        std::array<double, SPEAKER_COUNT> e{};
        for (size_t i = from; i < from + window; ++i)
            for (int k = 0; k < SPEAKER_COUNT; ++k) e[k] += double(feeds[i][k]) * feeds[i][k];
        windows.push_back(e);
    }
    return windows;
}

double db(double energy) {
    // The floor turns zero energy into -300 dB instead of minus infinity.
    return 10 * std::log10(std::max(energy, 1e-30));
}

TEST(DecoderBlocksTest, FeedsWithinATenthOfADecibelOfSteeringEveryFrame) {
    for (uint32_t rate : RATES)
        for (const Signal& s : SIGNALS) {
            SCOPED_TRACE(std::string(s.name) + ", " + std::to_string(rate) + " Hz");
            const Stereo in = s.make(rate);
            const size_t frames = in.size() / 2;
            FrameByFrameDecoder reference(rate);
            std::vector<SpeakerFrame> expected(frames), got(frames);
            for (size_t i = 0; i < frames; ++i)
                expected[i] = reference.process(in[2 * i] / 32768.0f, in[2 * i + 1] / 32768.0f);
            host::SurroundDecoder decoder(host::DecoderMode::Active, rate);
            // The last call takes whatever remains, so frames need not be a multiple of 256.
            for (size_t at = 0; at < frames; at += 256)
                decoder.process(in.data() + 2 * at, std::min<size_t>(256, frames - at), got.data() + at);

            const auto want = window_energies(expected, rate), have = window_energies(got, rate);
            for (size_t w = 0; w < want.size(); ++w) {
                const double loudest = db(*std::max_element(want[w].begin(), want[w].end()));
                for (int k = 0; k < SPEAKER_COUNT; ++k) {
                    SCOPED_TRACE("window " + std::to_string(w) + ", feed " + std::to_string(k));
                    // Energies are sums of squares, so only windows that are practically digital
                    // zero get here: the silent signal, and the start of the tone that comes out
                    // of silence. Feeds within 20 dB of the loudest must match both ways; quieter
                    // ones have only an upper limit. With the loudest at 10 dB, a reference feed
                    // at -40 dB allows anything below -10 dB.
                    if (loudest < -200) {
                        EXPECT_EQ(have[w][k], 0.0);  // silence in, silence out
                    } else if (db(want[w][k]) > loudest - 20) {
                        EXPECT_NEAR(db(have[w][k]), db(want[w][k]), 0.1);
                    } else {
                        // What the steering takes out of a feed stays out: as far down, give or
                        // take a decibel, or further.
                        EXPECT_LT(db(have[w][k]), std::max(db(want[w][k]) + 1, loudest - 20));
                    }
                }
            }
        }
}

// A stream cut into calls of any length, or fed a frame at a time, gives the same feeds.
TEST(DecoderBlocksTest, TheFeedsDoNotDependOnHowTheStreamIsCut) {
    for (host::DecoderMode mode : {host::DecoderMode::Active, host::DecoderMode::Passive}) {
        const uint32_t rate = 22050;
        const Stereo in = panned(rate, tone(440), [](double t) { return PI / 2 * t; });
        const size_t frames = in.size() / 2;
        std::vector<SpeakerFrame> one_by_one(frames);
        host::SurroundDecoder a(mode, rate);
        // This is the single-frame overload with float input; the calls below pass interleaved
        // 16-bit samples, so both ways in must scale alike.
        for (size_t i = 0; i < frames; ++i)
            one_by_one[i] = a.process(in[2 * i] / 32768.0f, in[2 * i + 1] / 32768.0f);
        for (size_t cut : {size_t(1), size_t(7), size_t(44), size_t(1024)}) {
            SCOPED_TRACE(cut);
            host::SurroundDecoder b(mode, rate);
            std::vector<SpeakerFrame> cut_up(frames);
            for (size_t at = 0; at < frames; at += cut)
                b.process(in.data() + 2 * at, std::min(cut, frames - at), cut_up.data() + at);
            // Exact equality, without a tolerance: steering and gliding must depend on the
            // position in the stream and never on where a call begins or ends.
            EXPECT_TRUE(cut_up == one_by_one);
            EXPECT_EQ(b.steering_dominance(), a.steering_dominance());
        }
        // The gain scales every feed.
        host::SurroundDecoder c(mode, rate);
        std::vector<SpeakerFrame> halved(frames);
        c.process(in.data(), frames, halved.data(), 0.5f);
        // Every 97th frame is enough here, since a wrong gain would show throughout the stream.
        for (size_t i = 0; i < frames; i += 97)
            for (int k = 0; k < SPEAKER_COUNT; ++k) EXPECT_NEAR(halved[i][k], 0.5f * one_by_one[i][k], 1e-6f);
    }
}

}  // namespace
