#include "host/audio/fanout.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "host/audio/setup.h"
#include "support/temp_files.h"

namespace {

using test::temp_path;

// Everything `notices` got.
std::string text_of(std::FILE* f) {
    std::rewind(f);
    std::string s;
    for (int c; (c = std::fgetc(f)) != EOF;) s += char(c);
    return s;
}

TEST(AudioFanoutTest, CardOutputReachesBothFilesAndTheMeter) {
    host::AudioOptions o;
    o.wav_file = temp_path("fanout_card.wav");
    o.speakers_wav_file = temp_path("fanout_room.wav");
    o.audio = host::AudioMode::Auto;  // but virtual time: no device, and nothing said
    std::string error;
    std::FILE* notices = std::tmpfile();
    auto fanout = host::make_audio_fanout(o, false, error, notices);
    ASSERT_TRUE(fanout) << error;
    EXPECT_EQ(fanout->device(), nullptr);
    EXPECT_EQ(text_of(notices), "");
    std::fclose(notices);

    // Half a second of noise, the same on both channels, in blocks of 256 frames as the card makes them.
    std::mt19937 gen(1);
    std::uniform_int_distribution<int> d(-8000, 8000);
    std::vector<int16_t> frames;
    for (int i = 0; i < 5632; ++i) {
        const auto s = int16_t(d(gen));
        frames.push_back(s);
        frames.push_back(s);
    }
    for (size_t at = 0; at < frames.size() / 2; at += 256) fanout->write(frames.data() + 2 * at, 256, 11025);
    const std::vector<std::string> rows = fanout->meter_rows();
    EXPECT_NE(rows.back().find("active"), std::string::npos);
    EXPECT_GT(fanout->meter().rms_db(host::SPEAKER_CENTRE), -25);
    EXPECT_LT(fanout->meter().rms_db(host::SPEAKER_LEFT), fanout->meter().rms_db(host::SPEAKER_CENTRE) - 15);
    ASSERT_TRUE(fanout->finish(error)) << error;
    ASSERT_TRUE(fanout->put_in_place(error)) << error;

    SF_INFO info{};
    SNDFILE* card = sf_open(o.wav_file.c_str(), SFM_READ, &info);
    ASSERT_TRUE(card);
    EXPECT_EQ(info.channels, 2);
    EXPECT_EQ(info.samplerate, 11025);
    std::vector<int16_t> back(frames.size());
    EXPECT_EQ(sf_readf_short(card, back.data(), info.frames), sf_count_t(frames.size() / 2));
    EXPECT_EQ(back, frames);
    sf_close(card);

    SNDFILE* room = sf_open(o.speakers_wav_file.c_str(), SFM_READ, &info);
    ASSERT_TRUE(room);
    EXPECT_EQ(info.channels, 4);
    EXPECT_EQ(info.samplerate, 11025);
    EXPECT_EQ(info.frames, sf_count_t(frames.size() / 2));
    // Left, centre, right, surround: the in-phase noise is in channel 2, at the input's level
    // (the centre's sqrt2 and the feeds' 3 dB of headroom cancel).
    std::vector<float> feeds(size_t(info.frames) * 4);
    sf_readf_float(room, feeds.data(), info.frames);
    sf_close(room);
    double energy[4] = {};
    for (size_t i = 2000; i < feeds.size() / 4; ++i)
        for (int k = 0; k < 4; ++k) energy[k] += double(feeds[4 * i + k]) * feeds[4 * i + k];
    double input = 0;
    for (size_t i = 2000; i < frames.size() / 2; ++i) input += std::pow(frames[2 * i] / 32768.0, 2);
    EXPECT_NEAR(energy[1] / input, 1.0, 0.01);
    EXPECT_LT(energy[0], energy[1] / 30);
    EXPECT_LT(energy[2], energy[1] / 30);
    EXPECT_LT(energy[3], energy[1] / 30);
}

TEST(AudioFanoutTest, FilesThatCannotBeWrittenAreBadInputBeforeTheRun) {
    std::string error;
    host::AudioOptions o;
    o.audio = host::AudioMode::None;
    o.wav_file = "/nonexistent-dir/card.wav";
    EXPECT_FALSE(host::make_audio_fanout(o, true, error, nullptr));
    EXPECT_EQ(error, "cannot write \"/nonexistent-dir/card.wav\": No such file or directory");

    o.wav_file = temp_path("fanout_same.wav");
    o.speakers_wav_file = "./" + o.wav_file;
    if (o.wav_file[0] == '/') o.speakers_wav_file = "/." + o.wav_file;
    EXPECT_FALSE(host::make_audio_fanout(o, true, error, nullptr));
    EXPECT_NE(error.find("name the same file"), std::string::npos) << error;

    o.wav_file.clear();
    o.speakers_wav_file = "/nonexistent-dir/room.wav";
    EXPECT_FALSE(host::make_audio_fanout(o, true, error, nullptr));
    EXPECT_EQ(error, "cannot write \"/nonexistent-dir/room.wav\": No such file or directory");
}

// The meter's header names what is heard, the fanout says whether that takes the receiver's feeds,
// and the device's status line says why there is none.
TEST(AudioFanoutTest, WhatIsHeardIsNamedAndSaysWhetherItTakesTheFeeds) {
    struct Case {
        host::ListenMode listen;
        bool listen_wav, speakers_wav;
        const char* heading;
        bool feeds_taken;  // the receiver must run for more than the meter
    };
    const Case cases[] = {
        {host::ListenMode::Auto, false, false, " silent ", false},  // nothing heard: no device
        {host::ListenMode::Card, true, false, " card stereo ", false},
        {host::ListenMode::Card, true, true, " card stereo ", true},
        {host::ListenMode::Speakers, true, false, " speakers 5.1 ", true},
        {host::ListenMode::Auto, true, false, " headphones ", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heading);
        host::AudioOptions o;
        o.listen = c.listen;
        if (c.listen_wav) o.listen_wav_file = temp_path("fanout_heard.wav");
        if (c.speakers_wav) o.speakers_wav_file = temp_path("fanout_feeds.wav");
        std::string error;
        std::string status;
        auto fanout = host::make_audio_fanout(o, false, error, nullptr, &status);
        ASSERT_TRUE(fanout) << error;
        EXPECT_NE(fanout->meter_rows().front().find(c.heading), std::string::npos) << fanout->meter_rows().front();
        EXPECT_EQ(fanout->feeds_taken(), c.feeds_taken);
        EXPECT_EQ(status, "no audio (virtual clock)");
        ASSERT_TRUE(fanout->finish(error)) << error;
    }
    host::AudioOptions none;
    none.audio = host::AudioMode::None;
    std::string error, status;
    ASSERT_TRUE(host::make_audio_fanout(none, true, error, nullptr, &status));
    EXPECT_EQ(status, "no audio (--audio=none)");
}

TEST(AudioFanoutTest, PassiveModeIsShownOnTheMeter) {
    host::AudioOptions o;
    o.audio = host::AudioMode::None;
    o.decoder = host::DecoderMode::Passive;
    std::string error;
    auto fanout = host::make_audio_fanout(o, true, error, nullptr);
    ASSERT_TRUE(fanout);
    EXPECT_EQ(fanout->decoder().mode(), host::DecoderMode::Passive);
    EXPECT_NE(fanout->meter_rows().back().find("passive"), std::string::npos);
    EXPECT_EQ(fanout->device(), nullptr);
}

}  // namespace
