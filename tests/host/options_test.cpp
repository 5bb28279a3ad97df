#include "host/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<const char*> argv_of(const std::vector<std::string>& args) {
    std::vector<const char*> v{"srnd"};
    for (const std::string& a : args) v.push_back(a.c_str());
    return v;
}

TEST(Options, SplitBetweenHostAndProgram) {
    using Strings = std::vector<std::string>;
    struct Case {
        Strings args, host, program;
    };
    const Case cases[] = {
        {{}, {}, {}},
        {{"--", "--K"}, {}, {"--K"}},
        {{"--clock=virtual", "-H"}, {"--clock=virtual"}, {"-H"}},
        {{"--clock=virtual", "--", "-H", "--x"}, {"--clock=virtual"}, {"-H", "--x"}},
        {{"-K", "--", "--clock=real"}, {}, {"-K", "--", "--clock=real"}},  // the program's, unchanged
        {{"--trace=t", "--"}, {"--trace=t"}, {}},
        {{"--a", "x", "--b"}, {"--a"}, {"x", "--b"}},
        {{"-", "--a"}, {}, {"-", "--a"}},
        {{"", "--a"}, {}, {"", "--a"}},
        {{"--", "--"}, {}, {"--"}},
    };
    for (const Case& c : cases) {
        const auto argv = argv_of(c.args);
        const host::SplitArguments s = host::split_arguments(int(argv.size()), argv.data());
        EXPECT_EQ(s.host, c.host);
        EXPECT_EQ(s.program, c.program);
    }
}

host::ParsedOptions parse(const std::vector<std::string>& args, host::Surroundings where = {}) {
    const auto argv = argv_of(args);
    return host::parse_options(int(argv.size()), argv.data(), where);
}

TEST(Options, ValuesAndDefaults) {
    const auto off_terminal = parse(
        {"--script=s.txt", "--trace=t.txt", "--screen-log=l.txt", "--plot=run.SVG", "--timeout=1.5", "-K"});
    ASSERT_EQ(off_terminal.error, "");
    const host::Options& o = off_terminal.options;
    EXPECT_EQ(o.console, host::ConsoleMode::Text);
    EXPECT_EQ(o.clock, emu::ClockMode::Virtual);
    EXPECT_EQ(o.script_file, "s.txt");
    EXPECT_EQ(o.trace_file, "t.txt");
    EXPECT_EQ(o.screen_log_file, "l.txt");
    EXPECT_EQ(o.plot_file, "run.SVG");
    EXPECT_EQ(o.timeout_ns, 1'500'000'000);
    EXPECT_EQ(o.program_args, std::vector<std::string>{"-K"});

    // The console follows both streams; the clock follows the keyboard alone, so that
    // "srnd -H > help.txt" still pages with the keys.
    const struct {
        host::Surroundings where;
        host::ConsoleMode console;
        emu::ClockMode clock;
    } defaults[] = {
        {{true, true}, host::ConsoleMode::Screen, emu::ClockMode::Real},
        {{true, false}, host::ConsoleMode::Text, emu::ClockMode::Real},
        {{false, true}, host::ConsoleMode::Text, emu::ClockMode::Virtual},
        {{false, false}, host::ConsoleMode::Text, emu::ClockMode::Virtual},
    };
    for (const auto& d : defaults) {
        SCOPED_TRACE(testing::Message() << "stdin terminal " << d.where.stdin_is_terminal
                                        << ", stdout terminal " << d.where.stdout_is_terminal);
        const auto parsed = parse({}, d.where);
        ASSERT_EQ(parsed.error, "");
        EXPECT_EQ(parsed.options.console, d.console);
        EXPECT_EQ(parsed.options.clock, d.clock);
        EXPECT_EQ(parsed.options.timeout_ns, emu::NEVER);
    }

    const auto chosen = parse({"--console=cp437", "--clock=real"}, {true, true});
    EXPECT_EQ(chosen.options.console, host::ConsoleMode::Cp437);
    EXPECT_EQ(chosen.options.clock, emu::ClockMode::Real);
    EXPECT_TRUE(parse({"--help"}).options.help);

    // Given again, an option's last value holds.
    const auto again = parse({"--timeout=5", "--clock=real", "--timeout=6", "--clock=virtual"});
    ASSERT_EQ(again.error, "");
    EXPECT_EQ(again.options.timeout_ns, 6'000'000'000);
    EXPECT_EQ(again.options.clock, emu::ClockMode::Virtual);
}

TEST(Options, BadOptionsAreRefused) {
    struct Case {
        std::vector<std::string> args;
        const char* mentions;
    };
    const Case cases[] = {
        {{"--colour=red"}, "--colour"},
        {{"--console=vga"}, "vga"},
        {{"--clock=fast"}, "fast"},
        {{"--timeout=soon"}, "soon"},
        {{"--timeout=0"}, "--timeout"},
        {{"--timeout=-3"}, "--timeout"},
        {{"--script"}, "--script"},
        {{"--console=screen"}, "terminal"},  // standard input and output are
                                             // not terminals here
        {{"--plot=run.jpg"}, ".svg, .png or .txt"},
        {{"--plot=.svg"}, "--plot"},
    };
    for (const Case& c : cases) {
        const auto r = parse(c.args);
        EXPECT_NE(r.error.find(c.mentions), std::string::npos) << c.args[0] << ": " << r.error;
    }
}

}  // namespace
