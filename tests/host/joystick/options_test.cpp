/*
 * Checks how the command line picks the joystick source and when a choice is refused. Each case
 * goes through parse(), which hands host::parse_options the arguments with made-up surroundings
 * instead of those of the test run. One table expects a mode and no error, the other a part of the
 * error text.
 */
#include "host/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

host::ParsedOptions parse(const std::vector<std::string>& args, host::Surroundings where) {
    // argv[0] is the program's name, as in main(). The other pointers borrow from args, which
    // outlives the call.
    std::vector<const char*> argv{"srnd"};
    for (const std::string& a : args) argv.push_back(a.c_str());
    return host::parse_options(int(argv.size()), argv.data(), where);
}

const host::Surroundings AT_TERMINAL{true, true, false, ""};
const host::Surroundings OFF_TERMINAL{false, false, false, ""};

TEST(JoystickOption, ChoosesTheSource) {
    struct Case {
        std::vector<std::string> args;
        host::Surroundings where;
        host::JoystickMode mode;
    };
    // The controller off a terminal is accepted in the last case because --clock=real is given;
    // without it the next test expects a refusal.
    const Case cases[] = {
        {{}, AT_TERMINAL, host::JoystickMode::Auto},
        {{}, OFF_TERMINAL, host::JoystickMode::Auto},
        {{"--joystick=none"}, OFF_TERMINAL, host::JoystickMode::None},
        {{"--joystick=auto", "--clock=virtual"}, OFF_TERMINAL, host::JoystickMode::Auto},
        {{"--joystick=controller"}, AT_TERMINAL, host::JoystickMode::Controller},
        {{"--joystick=mouse"}, AT_TERMINAL, host::JoystickMode::Mouse},
        {{"--joystick=controller", "--clock=real", "--console=text"},
         OFF_TERMINAL,
         host::JoystickMode::Controller},
    };
    for (const Case& c : cases) {
        const host::ParsedOptions p = parse(c.args, c.where);
        EXPECT_EQ(p.error, "") << ::testing::PrintToString(c.args);
        EXPECT_EQ(p.options.joystick, c.mode) << ::testing::PrintToString(c.args);
    }
}

TEST(JoystickOption, LiveSourcesNeedTheRealClockAndTheMouseTheScreen) {
    struct Case {
        std::vector<std::string> args;
        host::Surroundings where;
        std::string error_part;
    };
    const Case cases[] = {
        {{"--joystick=controller"}, OFF_TERMINAL, "--clock=real"},
        {{"--joystick=mouse", "--clock=virtual"}, AT_TERMINAL, "--clock=real"},
        {{"--joystick=mouse", "--console=text"}, AT_TERMINAL, "--console=window or screen"},
        {{"--joystick=stick"}, AT_TERMINAL, "--joystick"},
    };
    for (const Case& c : cases) {
        const std::string error = parse(c.args, c.where).error;
        // An accepted command line leaves the error empty, so the search finds nothing and the
        // case fails.
        EXPECT_NE(error.find(c.error_part), std::string::npos)
            << ::testing::PrintToString(c.args) << ": " << error;
    }
}

}  // namespace
