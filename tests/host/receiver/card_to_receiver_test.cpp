// The card's mixer paths as the surround receiver hears them: the demo's placements of its voice
// sample, through the card's analogue stage, end up in the speaker they are meant for.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "emu/card/analog_stage.h"
#include "host/audio/fanout.h"
#include "host/samples/sample_synth.h"

namespace {

struct Placement {
    const char* name;
    uint8_t left_level, right_level;
    bool right_play_only;
    std::vector<host::Speaker> sounding;  // where the sound is; the other feeds stay quiet
};

const Placement PLACEMENTS[] = {
    {"front centre", 100, 100, true, {host::SPEAKER_CENTRE}},
    {"left alone", 100, 0, true, {host::SPEAKER_LEFT}},
    {"right alone", 0, 100, true, {host::SPEAKER_RIGHT}},
    {"rear", 100, 100, false, {host::SPEAKER_SURROUND}},
    // The demo's extremes are 100 against 50: half the amplitude on the far side puts the sound
    // between the side and the centre (front) or the side and the surround (rear).
    {"demo's front left", 100, 50, true, {host::SPEAKER_LEFT, host::SPEAKER_CENTRE}},
    {"demo's rear right", 50, 100, false, {host::SPEAKER_RIGHT, host::SPEAKER_SURROUND}},
};

TEST(CardToReceiverTest, EachPlacementSoundsFromItsSpeaker) {
    const std::vector<float> voice = host::synth_voice(11048, 16384);
    for (host::DecoderMode mode : {host::DecoderMode::Active, host::DecoderMode::Passive})
        for (const Placement& p : PLACEMENTS) {
            SCOPED_TRACE(std::string(p.name) +
                         (mode == host::DecoderMode::Active ? ", active" : ", passive"));
            std::array<emu::MixerInputSetting, emu::MIXER_INPUTS> mixer{};
            mixer[emu::PCM_LEFT_INPUT] = {p.left_level, true};
            mixer[emu::PCM_RIGHT_INPUT] = {p.right_level, p.right_play_only};
            emu::AnalogStage card;
            host::AudioFanout receiver(mode);
            card.set_output(&receiver);
            // Both DAC channels carry the same sample, as the demo's conversion makes them; the
            // meter's 50 ms average is read in the middle of a syllable, half way through the
            // second pass of the loop.
            for (size_t i = 0; i < voice.size() * 3 / 2; ++i) {
                const auto s = int16_t(std::lround(voice[i % voice.size()] * 32000));
                card.render_frame(mixer, s, s, 11048);
            }
            card.flush();
            const host::SpeakerMeter& m = receiver.meter();
            for (int k = 0; k < host::SPEAKER_COUNT; ++k) {
                if (std::count(p.sounding.begin(), p.sounding.end(), k)) continue;
                for (host::Speaker loud : p.sounding) {
                    const double above = m.rms_db(loud) - m.rms_db(host::Speaker(k));
                    // The passive matrix leaves its neighbours 3 dB down; active steering clears them.
                    EXPECT_GT(above, mode == host::DecoderMode::Active ? 10.0 : 0.5)
                        << "feed " << loud << " against feed " << k;
                }
            }
        }
}

}  // namespace
