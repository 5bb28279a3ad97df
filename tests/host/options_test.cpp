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

TEST(Options, TheWindowWhereADisplayIsThereAndAPersonAtTheTerminal) {
    using host::ConsoleMode;
    struct Case {
        std::vector<std::string> args;
        host::Surroundings where;  // stdin, stdout a terminal; a display
        ConsoleMode console, without_window;
        emu::ClockMode clock;
    };
    const auto R = emu::ClockMode::Real, V = emu::ClockMode::Virtual;
    const Case cases[] = {
        {{}, {true, true, true}, ConsoleMode::Window, ConsoleMode::Screen, R},
        {{"--console=auto"}, {true, true, true}, ConsoleMode::Window, ConsoleMode::Screen, R},
        {{}, {true, true, false}, ConsoleMode::Screen, ConsoleMode::Screen, R},
        {{}, {true, false, true}, ConsoleMode::Text, ConsoleMode::Text, R},
        {{}, {false, true, true}, ConsoleMode::Text, ConsoleMode::Text, V},
        {{}, {false, false, true}, ConsoleMode::Text, ConsoleMode::Text, V},
        // Asked for, the window takes the keys, so the clock is real; no terminal's console stands in.
        {{"--console=window"}, {false, false, false}, ConsoleMode::Window, ConsoleMode::Window, R},
        {{"--console=window", "--clock=virtual"},
         {false, false, true},
         ConsoleMode::Window,
         ConsoleMode::Window,
         V},
        {{"--console=screen"}, {true, true, true}, ConsoleMode::Screen, ConsoleMode::Window, R},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << (c.args.empty() ? "" : c.args[0]) << " stdin " << c.where.stdin_is_terminal
                     << " stdout " << c.where.stdout_is_terminal << " display " << c.where.display);
        const auto parsed = parse(c.args, c.where);
        ASSERT_EQ(parsed.error, "");
        EXPECT_EQ(parsed.options.console, c.console);
        if (c.console == ConsoleMode::Window) {
            EXPECT_EQ(parsed.options.console_without_window, c.without_window);
        }
        EXPECT_EQ(parsed.options.clock, c.clock);
    }
    EXPECT_EQ(parse({"--screenshot=s.png"}).options.screenshot_file, "s.png");
    const auto mouse = parse({"--console=window", "--joystick=mouse"});
    EXPECT_EQ(mouse.error, "") << "the mouse over the window is the joystick";
}

TEST(Options, BadOptionsAreRefused) {
    struct Case {
        std::vector<std::string> args;
        const char* mentions;
    };
    const Case cases[] = {
        {{"--colour=red"}, "--colour"},
        {{"--console=vga"}, "vga"},
        {{"--screenshot=end.jpg"}, "is not a .png file"},
        {{"--screenshot="}, "--screenshot: needs a value"},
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
