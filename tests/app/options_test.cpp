/*
 * Gives command lines to the option parse and checks the printed text, the settings left behind
 * and whether the parse returned or ended the program. The table cases state only what differs
 * from the default settings; OptionsTest builds the expected settings from them and compares field
 * by field. The remaining tests cover several options together, where the file name is kept, and
 * the two ways the parse ends the program: the help option and an empty command line.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "app/settings.h"
#include "expected_info_texts.h"
#include "support/program_fixture.h"

namespace {

using test::ProgramTest;
namespace key = test::key;

// The brackets make empty arguments and spaces visible: {"-M2", ""} gives "[-M2] [] ".
std::string joined(const std::vector<std::string>& args) {
    std::string s;
    for (const std::string& a : args) s += "[" + a + "] ";
    return s;
}

// Fields that no option sets are compared too, so a stray write shows. The file name is passed
// separately, and want.file_name is not looked at.
void expect_settings(const DemoSettings& want, const char* want_file) {
    EXPECT_EQ(settings.pos_x, want.pos_x);
    EXPECT_EQ(settings.pos_y, want.pos_y);
    EXPECT_EQ(settings.centre_y, want.centre_y);
    EXPECT_EQ(settings.scale_x, want.scale_x);
    EXPECT_EQ(settings.scale_y, want.scale_y);
    EXPECT_EQ(settings.buffer_blocks, want.buffer_blocks);
    EXPECT_EQ(settings.store_length, want.store_length);
    EXPECT_EQ(settings.block_frames, want.block_frames);
    // A null name means that no file option was given; "-F" alone leaves an empty name, which is
    // not null.
    if (want_file == nullptr) {
        EXPECT_EQ(settings.file_name, nullptr);
    } else {
        // Stops before a null pointer is read as a string. It leaves only this helper, so the
        // fields below go unchecked while the calling test carries on.
        ASSERT_NE(settings.file_name, nullptr);
        EXPECT_STREQ(settings.file_name, want_file);
    }
    EXPECT_EQ(settings.sample_rate, want.sample_rate);
    EXPECT_EQ(settings.swap_channels, want.swap_channels);
    EXPECT_EQ(settings.buttons, want.buttons);
    EXPECT_EQ(settings.keyboard_only, want.keyboard_only);
    EXPECT_EQ(settings.mixer_source, want.mixer_source);
    EXPECT_EQ(settings.level_left, want.level_left);
    EXPECT_EQ(settings.level_right, want.level_right);
}

// A command line that the parse takes and returns from.
struct OptionCase {
    std::vector<std::string> args;
    std::string printed;  // the option lines between the introduction and the closing empty line
    const char* file = nullptr;
    // Signed, since the parse also accepts a negative rate.
    int32_t rate = 11025;
    uint16_t source = 5;
    uint16_t keyboard_only = 0;
    uint16_t swap = 0;
};

// Shown in the test's name: the command line.
void PrintTo(const OptionCase& c, std::ostream* os) {
    *os << joined(c.args);
}

std::string file_line(const std::string& name) {
    return "Will play the file, \"" + name + "\"\n";
}
std::string mixer_line(int source) {
    return "mixer index " + std::to_string(source) + "\n";
}
std::string rate_line(long rate) {
    return "Using " + std::to_string(rate) + " sample rate\n";
}
const std::string KEYBOARD_LINE = "Taking input from the keyboard only\n";
const std::string SWAP_LINE = "Swapping left and right channels\n";

// Like the builders below, sets only the fields its option concerns. The others keep their
// defaults, so each case also checks that the option leaves them alone.
OptionCase file_case(std::vector<std::string> args, std::string printed, const char* file) {
    OptionCase c{std::move(args), std::move(printed)};
    c.file = file;
    return c;
}
OptionCase source_case(std::vector<std::string> args, std::string printed, uint16_t source) {
    OptionCase c{std::move(args), std::move(printed)};
    c.source = source;
    return c;
}
OptionCase rate_case(std::vector<std::string> args, std::string printed, int32_t rate) {
    OptionCase c{std::move(args), std::move(printed)};
    c.rate = rate;
    return c;
}
// The keyboard flag comes before the swap flag; both are uint16_t, so exchanged arguments would
// compile.
OptionCase flags_case(std::vector<std::string> args, std::string printed, uint16_t keyboard_only,
                      uint16_t swap) {
    OptionCase c{std::move(args), std::move(printed)};
    c.keyboard_only = keyboard_only;
    c.swap = swap;
    return c;
}
// Nothing is printed and nothing is set: only the introduction and the closing empty line are
// expected.
OptionCase ignored_case(std::vector<std::string> args) {
    return OptionCase{std::move(args), ""};
}

// The parameter base first: the machine is large, and a base placed after it is too far from the
// object's start for the sanitizer's type check.
class OptionsTest : public ::testing::WithParamInterface<OptionCase>, public ProgramTest {};

TEST_P(OptionsTest, TakesTheOptionsAndPrintsALineForEach) {
    const OptionCase& c = GetParam();
    SCOPED_TRACE(joined(c.args));
    // Must start false, so that a parse that ends the program can be told from one that comes
    // back.
    bool returned = false;
    const auto end = run_options(c.args, returned);
    EXPECT_TRUE(returned);
    EXPECT_EQ(end.status, 0);
    // The introduction once, before the first option's line, then an empty line after the last.
    EXPECT_EQ(console, expected_info::cp437(expected_info::INTRO) + c.printed + "\n");
    // Starts from the defaults and takes over the four values a case can change; the file name
    // goes in as its own argument.
    DemoSettings want;
    want.sample_rate = c.rate;
    want.mixer_source = c.source;
    want.keyboard_only = c.keyboard_only;
    want.swap_channels = c.swap;
    expect_settings(want, c.file);
}

// The prefix "-", "/" or "/-" may be left out. The next character is the option and the rest its
// value, so "file.raw" is the option f with the name "ile.raw". When the option is repeated both
// lines are printed and the last name stays.
INSTANTIATE_TEST_SUITE_P(
    FileName, OptionsTest,
    ::testing::Values(file_case({"-Ftest.raw"}, file_line("test.raw"), "test.raw"),
                      file_case({"-F"}, file_line(""), ""),
                      // Every argument is an option: test.raw is the option T, which is ignored.
                      file_case({"-F", "test.raw"}, file_line(""), ""),
                      file_case({"file.raw"}, file_line("ile.raw"), "ile.raw"),
                      file_case({"/fname.raw"}, file_line("name.raw"), "name.raw"),
                      file_case({"/-FC:\\SOUNDS\\A B.RAW"}, file_line("C:\\SOUNDS\\A B.RAW"),
                                "C:\\SOUNDS\\A B.RAW"),
                      file_case({"-Fa.raw", "-Fb.raw"}, file_line("a.raw") + file_line("b.raw"), "b.raw")));

// The low three bits of the number choose the source, and 1 is then replaced by 5: 15 gives 7, 9
// gives 1 and so 5, -6 gives 2, and 65538 gives 2. Reading stops at the first character that is
// not part of the number, as in "4x". Without a number no line is printed and the source stays as
// it was, be it the default 5 or the 2 of an earlier option.
INSTANTIATE_TEST_SUITE_P(
    MixerSource, OptionsTest,
    ::testing::Values(source_case({"-M2"}, mixer_line(2), 2), source_case({"-M0"}, mixer_line(0), 0),
                      source_case({"-m7"}, mixer_line(7), 7),
                      // The one source that cannot be chosen, directly and through the low bits.
                      source_case({"-M1"}, mixer_line(5), 5), source_case({"-M9"}, mixer_line(5), 5),
                      source_case({"-M15"}, mixer_line(7), 7), source_case({"-M8"}, mixer_line(0), 0),
                      source_case({"-M13"}, mixer_line(5), 5), source_case({"-M-1"}, mixer_line(7), 7),
                      source_case({"-M-6"}, mixer_line(2), 2), source_case({"/M 6"}, mixer_line(6), 6),
                      source_case({"-M+3"}, mixer_line(3), 3), source_case({"-M4x"}, mixer_line(4), 4),
                      source_case({"-M65538"}, mixer_line(2), 2), source_case({"-Mx"}, "", 5),
                      source_case({"-M"}, "", 5), source_case({"-M2", "-Mx"}, mixer_line(2), 2),
                      source_case({"-M2", "-M3"}, mixer_line(2) + mixer_line(3), 3)));

// Spaces before the number are skipped. An option without a number prints nothing and keeps the
// rate, and of two rates the last one stays.
INSTANTIATE_TEST_SUITE_P(
    SampleRate, OptionsTest,
    ::testing::Values(rate_case({"-R22050"}, rate_line(22050), 22050),
                      rate_case({"-r8000"}, rate_line(8000), 8000),
                      // 32-bit: a rate above 32767 is taken as it is, as is one that makes no sense.
                      rate_case({"-R70000"}, rate_line(70000), 70000),
                      rate_case({"-R -44100"}, rate_line(-44100), -44100), rate_case({"-R"}, "", 11025),
                      rate_case({"-Rfast"}, "", 11025),
                      rate_case({"-R8000", "-R22050"}, rate_line(8000) + rate_line(22050), 22050)));

// Text after the letter is ignored, so "Xyz" is the option X. A repeated flag is set again, not
// toggled, though its line is printed twice.
INSTANTIATE_TEST_SUITE_P(
    Flags, OptionsTest,
    ::testing::Values(flags_case({"-K"}, KEYBOARD_LINE, 0xFFFF, 0),
                      flags_case({"k"}, KEYBOARD_LINE, 0xFFFF, 0),
                      flags_case({"/Kjoystick"}, KEYBOARD_LINE, 0xFFFF, 0),
                      flags_case({"-K", "/k"}, KEYBOARD_LINE + KEYBOARD_LINE, 0xFFFF, 0),
                      flags_case({"-X"}, SWAP_LINE, 0, 0xFFFF), flags_case({"/x"}, SWAP_LINE, 0, 0xFFFF),
                      flags_case({"Xyz"}, SWAP_LINE, 0, 0xFFFF),
                      flags_case({"-X", "-K"}, SWAP_LINE + KEYBOARD_LINE, 0xFFFF, 0xFFFF)));

// The prefix is at most one slash followed by at most one dash. After it, the second dash of "--K"
// or the slash of "-/K" is itself taken as the option character, which is unknown, and the K
// behind it is not reached. In the last case "1234" is an option of its own, not a value for Z.
INSTANTIATE_TEST_SUITE_P(NotOptions, OptionsTest,
                         ::testing::Values(ignored_case({"-Q"}), ignored_case({""}), ignored_case({"/"}),
                                           ignored_case({"-"}), ignored_case({"/-"}), ignored_case({"--K"}),
                                           ignored_case({"-/K"}), ignored_case({"//K"}),
                                           ignored_case({"/--X"}), ignored_case({"-Z", "1234"})));

class ParseTest : public ProgramTest {};

// The unknown Q neither prints nor stops the parse, and the later M6 replaces the source of M0,
// though both lines appear.
TEST_F(ParseTest, OptionsTakeEffectInTheOrderTyped) {
    bool returned = false;
    run_options({"-X", "-K", "-M0", "-R8000", "-Fsound.raw", "-Q", "-M6"}, returned);
    EXPECT_TRUE(returned);
    EXPECT_EQ(console, expected_info::cp437(expected_info::INTRO) + SWAP_LINE + KEYBOARD_LINE +
                           mixer_line(0) + rate_line(8000) + file_line("sound.raw") + mixer_line(6) + "\n");
    DemoSettings want;
    want.swap_channels = 0xFFFF;
    want.keyboard_only = 0xFFFF;
    want.mixer_source = 6;
    want.sample_rate = 8000;
    expect_settings(want, "sound.raw");
}

// Compares addresses, not text: the name starts three characters into the second argument, after
// '/', '-' and 'f'. Since it is not a copy, the argument must stay unchanged for as long as the
// name is used.
TEST_F(ParseTest, FileNameIsKeptInPlaceInItsArgument) {
    bool returned = false;
    run_options({"-K", "/-fsample.raw"}, returned);
    EXPECT_EQ(settings.file_name, arg(2) + 3);
}

// The parameter base comes first here for the same reason as in OptionsTest.
class HelpTest : public ::testing::WithParamInterface<const char*>, public ProgramTest {};

// The introduction, flag 1, is already out when the parse meets the help option, so help adds only
// the parts of flags 6. The pages wait for a key, hence the prepared answer.
TEST_P(HelpTest, ShowsThePagesAndTheUsageAndEndsWithStatusZero) {
    answer_prompts_with(key::SPACE);
    bool returned = false;
    const auto end = run_options({GetParam()}, returned);
    EXPECT_FALSE(returned);
    EXPECT_EQ(end.status, 0);
    EXPECT_EQ(console, expected_info::for_flags(1) + expected_info::for_flags(6));
}

INSTANTIATE_TEST_SUITE_P(Spellings, HelpTest,
                         ::testing::Values("-h", "/H", "/-h", "H", "-?", "?", "/?", "-Hx"));

// X and the file name come after the help option and leave no trace, while K and M2 before it keep
// their effect. Enter answers the prompts as well as the space bar does.
TEST_F(ParseTest, HelpEndsTheParseAfterTheOptionsBeforeIt) {
    answer_prompts_with(key::ENTER);
    bool returned = false;
    const auto end = run_options({"-K", "-M2", "-?", "-X", "-Fnever.raw"}, returned);
    EXPECT_FALSE(returned);
    EXPECT_EQ(end.status, 0);
    EXPECT_EQ(console,
              expected_info::for_flags(1) + KEYBOARD_LINE + mixer_line(2) + expected_info::for_flags(6));
    DemoSettings want;
    want.keyboard_only = 0xFFFF;
    want.mixer_source = 2;
    expect_settings(want, nullptr);
}

// The pages are those of the help option, but the status is 255 instead of 0, and the settings
// keep their defaults.
TEST_F(ParseTest, NoArgumentShowsEverythingAndEndsWithStatus255) {
    answer_prompts_with(key::SPACE);
    bool returned = false;
    const auto end = run_options({}, returned);
    EXPECT_FALSE(returned);
    EXPECT_EQ(end.status, 255);
    EXPECT_EQ(console, expected_info::for_flags(7));
    expect_settings(DemoSettings{}, nullptr);
}

}  // namespace
