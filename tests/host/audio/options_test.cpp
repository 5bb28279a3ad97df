// The sound options as the command line takes them.
#include "host/audio/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/options.h"

namespace {

// The pointers in argv lead into the strings of args, which live until the caller's full
// expression ends, so they are good for this call only. No null pointer closes argv; the count
// alone bounds it, and one argument gives a count of 2.
host::ParsedOptions parse(const std::vector<std::string>& args) {
    // Takes the program name's place at argv[0], so the options start at index 1.
    std::vector<const char*> argv{"srnd"};
    for (const std::string& a : args) argv.push_back(a.c_str());
    return host::parse_options(int(argv.size()), argv.data(), {});
}

// Reads the defaults from an empty command line, then tries the accepted words of each mode option
// and the options that take a name or path.
TEST(AudioOptionsTest, EveryValueAndTheDefaults) {
    const host::AudioOptions defaults = parse({}).options.audio;
    EXPECT_EQ(defaults.audio, host::AudioMode::Auto);
    EXPECT_EQ(defaults.decoder, host::DecoderMode::Active);
    EXPECT_EQ(defaults.listen, host::ListenMode::Auto);
    // The first element spells out std::pair because the list's type is deduced from it; the bare
    // braces after it then convert to that type.
    for (auto [value, mode] : {std::pair{"none", host::AudioMode::None}, {"auto", host::AudioMode::Auto}}) {
        // The device name holds a space and still arrives as one argument. It is accepted beside
        // --audio=none as well.
        const auto r = parse({std::string("--audio=") + value, "--audio-device=USB Audio"});
        // Stops the test here, so the options of a failed parse are never compared.
        ASSERT_EQ(r.error, "");
        EXPECT_EQ(r.options.audio.audio, mode);
    }
    for (auto [value, mode] :
         {std::pair{"passive", host::DecoderMode::Passive}, {"active", host::DecoderMode::Active}}) {
        const auto r = parse({std::string("--decoder=") + value});
        ASSERT_EQ(r.error, "");
        EXPECT_EQ(r.options.audio.decoder, mode);
    }
    for (auto [value, mode] : {std::pair{"card", host::ListenMode::Card},
                               {"speakers", host::ListenMode::Speakers},
                               {"headphones", host::ListenMode::Headphones},
                               {"auto", host::ListenMode::Auto}}) {
        const auto r = parse({std::string("--listen=") + value});
        ASSERT_EQ(r.error, "");
        EXPECT_EQ(r.options.audio.listen, mode);
    }
    // All six go in one command line with values that differ, so a value stored in another
    // option's field would show.
    const auto files = parse({"--wav=card.wav", "--speakers-wav=room.wav", "--hrtf=head.sofa",
                              "--listen-wav=heard.wav", "--line-in=tune.flac", "--audio-device=USB Audio"});
    ASSERT_EQ(files.error, "");
    const host::AudioOptions& o = files.options.audio;
    EXPECT_EQ(o.wav_file, "card.wav");
    EXPECT_EQ(o.speakers_wav_file, "room.wav");
    EXPECT_EQ(o.hrtf_file, "head.sofa");
    EXPECT_EQ(o.listen_wav_file, "heard.wav");
    EXPECT_EQ(o.line_in_file, "tune.flac");
    EXPECT_EQ(o.device_name, "USB Audio");
}

// Each bad argument is parsed alone and the whole message compared, so a change of wording in the
// parser has to be made here too. Values are case-sensitive: "Active" is refused where "active" is
// taken.
TEST(AudioOptionsTest, BadValuesAreNamed) {
    struct Case {
        const char *arg, *complaint;
    };
    // An empty value and a missing "=" both ask for a value and show the form expected. A leading
    // "-" is refused for files and devices alike, but only the file message offers the "./"
    // spelling.
    const Case cases[] = {
        {"--audio=loud", "--audio: \"loud\" is not auto or none"},
        {"--audio=", "--audio: needs a value (--audio=auto|none)"},
        {"--decoder=dolby", "--decoder: \"dolby\" is not active or passive"},
        {"--decoder=Active", "--decoder: \"Active\" is not active or passive"},
        {"--wav=", "--wav: needs a value (--wav=FILE)"},
        {"--speakers-wav", "--speakers-wav: needs a value (--speakers-wav=FILE)"},
        {"--listen=stereo", "--listen: \"stereo\" is not auto, card, speakers or headphones"},
        {"--hrtf=", "--hrtf: needs a value (--hrtf=FILE)"},
        {"--listen-wav=-",
         "--listen-wav: \"-\" looks like an option; a file whose name starts with \"-\" is "
         "given as ./-"},
        {"--audio-device=", "--audio-device: needs a value (--audio-device=NAME|list)"},
        {"--audio-device=-x", "--audio-device: \"-x\" looks like an option"},
    };
    // EXPECT lets the remaining rows run after a mismatch, and the argument is printed to tell
    // which row failed.
    for (const Case& c : cases) EXPECT_EQ(parse({c.arg}).error, c.complaint) << c.arg;
}

}  // namespace
