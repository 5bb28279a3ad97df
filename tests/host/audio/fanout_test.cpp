#include "host/audio/fanout.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "host/audio/setup.h"
#include "support/file_size_limit.h"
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
        EXPECT_NE(fanout->meter_rows().front().find(c.heading), std::string::npos)
            << fanout->meter_rows().front();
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

// The card's output as a run makes it: spans of every length the card hands over (its batches,
// and the short ones a register write cuts), at the demo's rate and, for a while, at another;
// noise at levels that change mid-run, as when a mixer input is turned down and up, with a stretch
// of silence and one of full scale (which the feeds clip).
std::vector<std::pair<std::vector<int16_t>, uint32_t>> card_spans() {
    std::mt19937 gen(7);
    std::uniform_int_distribution<int> noise(-32768, 32767), length(1, 1500);
    const double levels[] = {0.5, 0.05, 0.0, 1.0, 0.3, 0.8};
    std::vector<std::pair<std::vector<int16_t>, uint32_t>> spans;
    for (int i = 0; i < 300; ++i) {
        const double level = levels[i / 50];
        std::vector<int16_t> frames(2 * size_t(i % 37 == 0 ? 4100 : length(gen)));
        for (size_t k = 0; k < frames.size(); k += 2) {
            frames[k] = int16_t(noise(gen) * level);
            frames[k + 1] = int16_t(k % 4 ? frames[k] : noise(gen) * level);  // partly in phase
        }
        spans.emplace_back(std::move(frames), i >= 120 && i < 160 ? 22050u : 11048u);
    }
    return spans;
}

// The worker makes the very files that the machine's thread makes: the card's stereo, the four
// feeds and what is heard on 5.1 speakers, byte for byte.
TEST(AudioFanoutTest, TheWorkerWritesTheFilesByteForByteAsTheMachinesThreadDoes) {
    const auto spans = card_spans();
    std::string files[2][3];
    for (int threaded = 0; threaded < 2; ++threaded) {
        SCOPED_TRACE(threaded ? "on the worker" : "on the machine's thread");
        host::AudioOptions o;
        o.audio = host::AudioMode::None;
        o.listen = host::ListenMode::Speakers;
        const std::string tag = threaded ? "_worker" : "_inline";
        o.wav_file = temp_path("card" + tag + ".wav");
        o.speakers_wav_file = temp_path("feeds" + tag + ".wav");
        o.listen_wav_file = temp_path("heard" + tag + ".wav");
        std::string error;
        auto fanout = host::make_audio_fanout(o, false, error, nullptr);
        ASSERT_TRUE(fanout) << error;
        fanout->set_meter_shown(false);
        if (threaded) {
            ASSERT_TRUE(fanout->run_on_worker());
        }
        EXPECT_EQ(fanout->on_worker(), bool(threaded));
        for (const auto& [frames, rate] : spans) fanout->write(frames.data(), frames.size() / 2, rate);
        ASSERT_TRUE(fanout->finish(error)) << error;
        ASSERT_TRUE(fanout->put_in_place(error)) << error;
        EXPECT_FALSE(fanout->on_worker());
        files[threaded][0] = test::read_whole_file(o.wav_file);
        files[threaded][1] = test::read_whole_file(o.speakers_wav_file);
        files[threaded][2] = test::read_whole_file(o.listen_wav_file);
    }
    ASSERT_GT(files[0][2].size(), 44u);
    EXPECT_EQ(files[0][2][22], 6) << "what is heard, on 5.1 speakers";
    for (int f = 0; f < 3; ++f) {
        SCOPED_TRACE(f);
        ASSERT_GT(files[0][f].size(), 44u);
        EXPECT_TRUE(files[0][f] == files[1][f]) << files[0][f].size() << " bytes and " << files[1][f].size();
    }
}

// The worker takes over only where nothing on the machine's thread reads the receiver during the
// run (and there is a file to write); a device is never there in virtual time.
TEST(AudioFanoutTest, TheWorkerTakesOverOnlyWhereNobodyElseReadsTheReceiver) {
    struct NullSink : host::SpeakerFeedsSink {
        void feeds(const float*, size_t, uint32_t) override {}
    } sink;
    struct Case {
        const char* what;
        bool wav, meter_shown, feeds_sink, on_worker;
    };
    const Case cases[] = {
        {"a file, nothing reads the receiver", true, false, false, true},
        {"the meter on a screen", true, true, false, false},
        {"a feeds sink (the plot)", true, false, true, false},
        {"no file to write", false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host::AudioOptions o;
        o.audio = host::AudioMode::None;
        if (c.wav) o.wav_file = temp_path("which.wav");
        std::string error;
        auto fanout = host::make_audio_fanout(o, false, error, nullptr);
        ASSERT_TRUE(fanout) << error;
        fanout->set_meter_shown(c.meter_shown);
        if (c.feeds_sink) fanout->attach_feeds_sink(&sink);
        EXPECT_EQ(fanout->run_on_worker(), c.on_worker);
        EXPECT_EQ(fanout->on_worker(), c.on_worker);
        EXPECT_FALSE(fanout->run_on_worker()) << "once";
        ASSERT_TRUE(fanout->finish(error)) << error;
    }
}

// What fails on the worker's side is reported as it is without it, and the old file stays: a disk
// that fills up mid-run (a file that may not grow past 100 kB), a device that takes nothing, and a
// name that has become a folder by the time the file is to be put in place.
TEST(AudioFanoutTest, FailuresOnTheWorkerAreReportedAndKeepTheOldFile) {
    struct Case {
        const char* what;
        bool fill_up, device, folder_in_the_way;
        const char* reason;
        bool finishes;  // the failure comes only when the file is put in place
    };
    const Case cases[] = {
        {"the disk fills up", true, false, false, "File too large", false},
        {"a device that takes nothing", false, true, false, "No space left on device", false},
        {"a folder where the file goes", false, false, true, "Is a directory", true},
    };
    const auto spans = card_spans();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string old_recording = test::write_temp_file("kept.wav", "an older recording");
        const std::string fresh = test::temp_path("fresh.wav");
        host::AudioOptions o;
        o.audio = host::AudioMode::None;
        o.wav_file = c.device ? "/dev/full" : c.folder_in_the_way ? fresh : old_recording;
        if (c.folder_in_the_way) o.speakers_wav_file = temp_path("feeds.wav");  // put in place all the same
        std::string error;
        auto fanout = host::make_audio_fanout(o, false, error, nullptr);
        ASSERT_TRUE(fanout) << error;
        fanout->set_meter_shown(false);
        ASSERT_TRUE(fanout->run_on_worker());
        {
            std::unique_ptr<test::FileSizeLimit> limit;
            if (c.fill_up) limit = std::make_unique<test::FileSizeLimit>(100 * 1000);
            for (size_t i = 0; i < 60; ++i)
                fanout->write(spans[i].first.data(), spans[i].first.size() / 2, 11048);
            if (c.folder_in_the_way) {
                std::filesystem::create_directory(fresh);
                test::write_temp_file("fresh.wav/inside", "x");
            }
            EXPECT_EQ(fanout->finish(error), c.finishes) << error;
        }
        if (c.finishes) {
            EXPECT_FALSE(fanout->put_in_place(error));
        }
        EXPECT_EQ(error, "writing \"" + o.wav_file + "\": " + c.reason);
        EXPECT_EQ(test::read_whole_file(old_recording), "an older recording");
        for (const auto& entry : std::filesystem::directory_iterator(test::temp_dir()))
            EXPECT_EQ(entry.path().filename().string().find(".partial-"), std::string::npos) << entry.path();
        if (c.folder_in_the_way) {
            EXPECT_TRUE(std::filesystem::is_directory(fresh));
            EXPECT_GT(std::filesystem::file_size(o.speakers_wav_file), 100000u);
        }
        std::filesystem::remove_all(fresh);
    }
}

}  // namespace
