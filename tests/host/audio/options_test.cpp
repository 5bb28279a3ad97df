#include "host/audio/options.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(AudioOptionsTest, EveryValueAndTheDefaults) {
    host::AudioOptions o;
    EXPECT_EQ(o.audio, host::AudioMode::Auto);
    EXPECT_EQ(o.decoder, host::DecoderMode::Active);
    EXPECT_EQ(host::read_audio_option("--audio", "none", o), "");
    EXPECT_EQ(o.audio, host::AudioMode::None);
    EXPECT_EQ(host::read_audio_option("--audio", "auto", o), "");
    EXPECT_EQ(o.audio, host::AudioMode::Auto);
    EXPECT_EQ(host::read_audio_option("--decoder", "passive", o), "");
    EXPECT_EQ(o.decoder, host::DecoderMode::Passive);
    EXPECT_EQ(host::read_audio_option("--decoder", "active", o), "");
    EXPECT_EQ(o.decoder, host::DecoderMode::Active);
    EXPECT_EQ(host::read_audio_option("--wav", "card.wav", o), "");
    EXPECT_EQ(host::read_audio_option("--speakers-wav", "room.wav", o), "");
    EXPECT_EQ(o.wav_file, "card.wav");
    EXPECT_EQ(o.speakers_wav_file, "room.wav");
    EXPECT_EQ(o.listen, host::ListenMode::Auto);
    for (auto [value, mode] : {std::pair{"card", host::ListenMode::Card},
                               {"speakers", host::ListenMode::Speakers},
                               {"headphones", host::ListenMode::Headphones},
                               {"auto", host::ListenMode::Auto}}) {
        EXPECT_EQ(host::read_audio_option("--listen", value, o), "");
        EXPECT_EQ(o.listen, mode);
    }
    EXPECT_EQ(host::read_audio_option("--hrtf", "head.sofa", o), "");
    EXPECT_EQ(host::read_audio_option("--listen-wav", "heard.wav", o), "");
    EXPECT_EQ(host::read_audio_option("--audio-device", "USB Audio", o), "");
    EXPECT_EQ(o.hrtf_file, "head.sofa");
    EXPECT_EQ(o.listen_wav_file, "heard.wav");
    EXPECT_EQ(o.device_name, "USB Audio");
}

TEST(AudioOptionsTest, BadValuesAreNamed) {
    struct Case {
        const char *name, *value, *complaint;
    };
    const Case cases[] = {
        {"--audio", "loud", "--audio: \"loud\" is not auto or none"},
        {"--audio", "", "--audio: \"\" is not auto or none"},
        {"--decoder", "dolby", "--decoder: \"dolby\" is not active or passive"},
        {"--decoder", "Active", "--decoder: \"Active\" is not active or passive"},
        {"--wav", "", "--wav: needs a FILE"},
        {"--speakers-wav", "", "--speakers-wav: needs a FILE"},
        {"--listen", "stereo", "--listen: \"stereo\" is not auto, card, speakers or headphones"},
        {"--hrtf", "", "--hrtf: needs a FILE"},
        {"--listen-wav", "", "--listen-wav: needs a FILE"},
        {"--audio-device", "", "--audio-device: needs a NAME (or list)"},
    };
    for (const Case& c : cases) {
        host::AudioOptions o;
        EXPECT_EQ(host::read_audio_option(c.name, c.value, o), c.complaint);
        EXPECT_EQ(o.audio, host::AudioMode::Auto);  // nothing taken
        EXPECT_EQ(o.decoder, host::DecoderMode::Active);
        EXPECT_EQ(o.listen, host::ListenMode::Auto);
    }
}

}  // namespace
