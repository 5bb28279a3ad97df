/*
 * Checks the audio options as CLI11 reads them from a command line. A helper registers them on a
 * new app, parses the arguments and returns the struct they filled, so no call sees the values of
 * another. Refusals surface as exceptions out of that helper.
 */
#include "host/audio_options.h"

#include <gtest/gtest.h>

#include <CLI/CLI.hpp>
#include <string>
#include <vector>

namespace {

// Parses `args` (CLI11 takes them last first) into fresh options.
host::AudioOptions parse(std::vector<std::string> args) {
    CLI::App app;
    host::AudioOptions o;
    host::add_audio_options(app, o);
    std::reverse(args.begin(), args.end());
    app.parse(args);
    return o;
}

TEST(AudioOptionsTest, DefaultsAndEveryValue) {
    const host::AudioOptions d = parse({});
    EXPECT_EQ(d.audio, host::AudioMode::Auto);
    EXPECT_EQ(d.decoder, host::DecoderMode::Active);
    EXPECT_TRUE(d.wav_file.empty());
    EXPECT_TRUE(d.speakers_wav_file.empty());

    const host::AudioOptions o =
        parse({"--audio=none", "--wav=card.wav", "--speakers-wav=room.wav", "--decoder=passive"});
    EXPECT_EQ(o.audio, host::AudioMode::None);
    EXPECT_EQ(o.wav_file, "card.wav");
    EXPECT_EQ(o.speakers_wav_file, "room.wav");
    EXPECT_EQ(o.decoder, host::DecoderMode::Passive);
    EXPECT_EQ(parse({"--audio=auto", "--decoder=active"}).decoder, host::DecoderMode::Active);
}

TEST(AudioOptionsTest, UnknownValuesAreRefused) {
    // The last two are an empty value and a number: an enum cannot be set by its underlying value.
    for (const char* bad : {"--audio=loud", "--decoder=dolby", "--decoder=", "--audio=1"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(parse({bad}), CLI::ParseError);
    }
}

}  // namespace
