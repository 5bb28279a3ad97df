/*
 * Takes command lines through the parser and checks the options, errors and warnings that come
 * out. Most tests use a helper that builds an argv and passes it to parse_options along with a
 * description of the terminals and the display. Where the host's words end and the program's begin
 * is checked on split_arguments directly. Refusals and notices come back as text in the result, so
 * the tests read them there and start no program.
 */
#include "host/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The pointers lead into the strings of args, so args must outlive the returned vector. "srnd"
// fills the place of the program's name, which the parser does not count as an argument. No null
// pointer closes the list, so the count passed along with it is the only bound.
std::vector<const char*> argv_of(const std::vector<std::string>& args) {
    std::vector<const char*> v{"srnd"};
    for (const std::string& a : args) v.push_back(a.c_str());
    return v;
}

// The host's part is the leading run of words that start with "--" and have more after it. The
// first other word ends it, and if that word is a bare "--" it is dropped. From there on nothing
// is interpreted: in "-K", "--", "--clock=real" the "--" comes after the end and stays with the
// program. An empty word or a lone "-" ends the host's part too.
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

// Left out, the surroundings have no terminal on either stream and no display, which leads to the
// text console and the virtual clock. Callers pass temporary lists and read the result later, so
// the result must own its strings and keep no pointer into argv.
host::ParsedOptions parse(const std::vector<std::string>& args, host::Surroundings where = {}) {
    const auto argv = argv_of(args);
    return host::parse_options(int(argv.size()), argv.data(), where);
}

TEST(Options, ValuesAndDefaults) {
    // The capitals in run.SVG show that the ending is matched whatever its case, while the name is
    // kept as typed.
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

    // The console follows both streams, and the terminal (one that cannot host the screen console
    // gets the text console and a notice); the clock follows the keyboard alone, so that
    // "srnd -H > help.txt" still pages with the keys.
    const std::string dumb = "TERM=dumb cannot move its cursor";
    const struct {
        host::Surroundings where;
        host::ConsoleMode console;
        emu::ClockMode clock;
        bool notice;
    } defaults[] = {
        {{true, true, false, ""}, host::ConsoleMode::Screen, emu::ClockMode::Real, false},
        {{true, true, false, dumb}, host::ConsoleMode::Text, emu::ClockMode::Real, true},
        {{true, false, false, ""}, host::ConsoleMode::Text, emu::ClockMode::Real, false},
        {{false, true, false, ""}, host::ConsoleMode::Text, emu::ClockMode::Virtual, false},
        {{false, false, false, ""}, host::ConsoleMode::Text, emu::ClockMode::Virtual, false},
    };
    for (const auto& d : defaults) {
        SCOPED_TRACE(testing::Message()
                     << "stdin terminal " << d.where.stdin_is_terminal << ", stdout terminal "
                     << d.where.stdout_is_terminal << ", " << d.where.screen_unfit);
        const auto parsed = parse({}, d.where);
        ASSERT_EQ(parsed.error, "");
        EXPECT_EQ(parsed.options.console, d.console);
        EXPECT_EQ(parsed.options.clock, d.clock);
        EXPECT_EQ(parsed.options.timeout_ns, emu::NEVER);
        // This has to be an ASSERT: on a wrong count the test ends here, before warnings[0] is
        // read from a list that may be empty.
        ASSERT_EQ(parsed.warnings.size(), d.notice ? 1u : 0u);
        if (d.notice) {
            // Searching backwards from position 0 can match only at the very start, so a result of
            // 0 means "begins with". The notice must open with the reason the terminal was found
            // unfit.
            EXPECT_EQ(parsed.warnings[0].rfind(dumb + ": ", 0), 0u) << parsed.warnings[0];
        }
    }
    // Asked for by name, the screen console on such a terminal is refused before anything runs.
    const auto refused = parse({"--console=screen"}, {true, true, false, dumb});
    EXPECT_EQ(refused.error.rfind("--console=screen: " + dumb, 0), 0u) << refused.error;
    // The text console was asked for by name, so it replaces nothing and there is nothing to give
    // notice of.
    EXPECT_EQ(parse({"--console=text"}, {true, true, false, dumb}).warnings.size(), 0u);

    // A console named on the command line wins over the surroundings: two terminals without a
    // display would otherwise lead to the screen console.
    const auto chosen = parse({"--console=cp437", "--clock=real"}, {true, true, false, ""});
    EXPECT_EQ(chosen.options.console, host::ConsoleMode::Cp437);
    EXPECT_EQ(chosen.options.clock, emu::ClockMode::Real);
    EXPECT_TRUE(parse({"--help"}).options.help);

    // Given again, an option's last value holds.
    const auto again = parse({"--timeout=5", "--clock=real", "--timeout=6", "--clock=virtual"});
    // The two options are interleaved, so each must keep its own last value whatever stands
    // between its repeats. A repeat brings a warning but is no error.
    ASSERT_EQ(again.error, "");
    EXPECT_EQ(again.options.timeout_ns, 6'000'000'000);
    EXPECT_EQ(again.options.clock, emu::ClockMode::Virtual);
}

// With no console named, or with auto, the window is chosen only when both streams are terminals
// and a display is there; if one of the three is missing, the choice is the same as without a
// window. The clock still goes by standard input alone, unless the window is asked for by name or
// a clock is given.
TEST(Options, TheWindowWhereADisplayIsThereAndAPersonAtTheTerminal) {
    using host::ConsoleMode;
    struct Case {
        std::vector<std::string> args;
        // The fourth field is the reason why the terminal cannot host the screen console, empty if
        // it can.
        host::Surroundings where;  // stdin, stdout a terminal; a display
        ConsoleMode console, without_window;
        emu::ClockMode clock;
    };
    const auto R = emu::ClockMode::Real, V = emu::ClockMode::Virtual;
    const Case cases[] = {
        {{}, {true, true, true, ""}, ConsoleMode::Window, ConsoleMode::Screen, R},
        {{"--console=auto"}, {true, true, true, ""}, ConsoleMode::Window, ConsoleMode::Screen, R},
        {{}, {true, true, false, ""}, ConsoleMode::Screen, ConsoleMode::Screen, R},
        // A terminal that cannot host the screen console stands in with its text console.
        {{},
         {true, true, true, "TERM=dumb cannot move its cursor"},
         ConsoleMode::Window,
         ConsoleMode::Text,
         R},
        {{}, {true, false, true, ""}, ConsoleMode::Text, ConsoleMode::Text, R},
        {{}, {false, true, true, ""}, ConsoleMode::Text, ConsoleMode::Text, V},
        {{}, {false, false, true, ""}, ConsoleMode::Text, ConsoleMode::Text, V},
        // Asked for, the window takes the keys, so the clock is real; no terminal's console stands in.
        {{"--console=window"}, {false, false, false, ""}, ConsoleMode::Window, ConsoleMode::Window, R},
        {{"--console=window", "--clock=virtual"},
         {false, false, true, ""},
         ConsoleMode::Window,
         ConsoleMode::Window,
         V},
        {{"--console=screen"}, {true, true, true, ""}, ConsoleMode::Screen, ConsoleMode::Window, R},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << (c.args.empty() ? "" : c.args[0]) << " stdin " << c.where.stdin_is_terminal
                     << " stdout " << c.where.stdout_is_terminal << " display " << c.where.display);
        const auto parsed = parse(c.args, c.where);
        ASSERT_EQ(parsed.error, "");
        EXPECT_EQ(parsed.options.console, c.console);
        // The fallback is compared only where the window was chosen. In the --console=screen row
        // the without_window value only fills its place and is not read.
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
        // A piece of text that the error must contain; the words around it are free to change.
        const char* mentions;
    };
    // The rows cover unknown names, unknown words, missing values, numbers out of range and wrong
    // file endings. "--plot=.svg" has an allowed ending but no name in front of it, so the ending
    // alone is not enough.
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

// One number syntax for every numeric value: decimal, an optional fraction and exponent, nothing else.
TEST(Options, NumbersAreDecimalWithFractionAndExponent) {
    struct Case {
        std::string arg;
        long long expect;  // the value taken (nanoseconds for --timeout); -1: refused
    };
    // Values are worked out first and checked for range and wholeness afterwards. 2.5E-3 seconds
    // are 2,500,000 ns, and 1e-12 seconds would be a thousandth of a nanosecond, so it is raised
    // to 1. An option that takes whole numbers still accepts a fraction or exponent if the result
    // is whole: 6.4e2 is 640, but 64.5 is refused. A leading zero does not mean octal, so 064 is
    // 64. A size's suffix multiplies by powers of 1024: 1e3K is 1000 * 1024 bytes.
    const Case cases[] = {
        {"--timeout=90", 90'000'000'000},
        {"--timeout=1e3", 1000'000'000'000},
        {"--timeout=1.5", 1'500'000'000},
        {"--timeout=.5", 500'000'000},
        {"--timeout=5.", 5'000'000'000},
        {"--timeout=2.5E-3", 2'500'000},
        {"--timeout=1e-12", 1},  // never zero: a timeout is at least a nanosecond
        {"--timeout=0x10", -1},
        {"--timeout=0x1p-3", -1},
        {"--timeout=+5", -1},
        {"--timeout=inf", -1},
        {"--timeout=nan", -1},
        {"--timeout=1e", -1},
        {"--timeout=e3", -1},
        {"--timeout=.", -1},
        {"--timeout= 5", -1},
        {"--timeout=5s", -1},
        {"--timeout=1e9", -1},  // beyond what a run may wait
        {"--memory=6.4e2", 640},
        {"--memory=064", 64},
        {"--memory=64.5", -1},
        {"--memory=0x100", -1},
        {"--memory=63", -1},
        {"--irq=1e1", 10},
        {"--irq=0x7", -1},
        {"--instruction-ns=1e3", 1000},
        {"--instruction-ns=1e7", -1},
        {"--trace-limit=1024", 1024},  // a size: a whole number of bytes, K, M or G after it
        {"--trace-limit=1K", 1024},
        {"--trace-limit=10M", 10 << 20},
        {"--trace-limit=2g", 2LL << 30},
        {"--trace-limit=1e3K", 1000 << 10},
        {"--trace-limit=1023", -1},  // less than a line's room
        {"--trace-limit=1.5M", -1},
        {"--trace-limit=0x10K", -1},
        {"--trace-limit=5T", -1},
        {"--trace-limit=K", -1},
        {"--trace-limit=2000000G", -1},  // beyond 2^50
    };
    for (const Case& c : cases) {
        const auto r = parse({c.arg});
        // For a refusal any error text will do. The loop must go on to the next row here, since
        // the checks below expect a value that was taken.
        if (c.expect < 0) {
            EXPECT_NE(r.error, "") << c.arg;
            continue;
        }
        ASSERT_EQ(r.error, "") << c.arg;
        const host::Options& o = r.options;
        // The option's name picks the field to compare. Whatever matches none of the prefixes is
        // read as instruction_ns, so a row for another numeric option needs its own branch here.
        const long long taken = c.arg.rfind("--timeout", 0) == 0       ? o.timeout_ns
                                : c.arg.rfind("--memory", 0) == 0      ? o.memory_kib
                                : c.arg.rfind("--irq", 0) == 0         ? o.sound.card.irq
                                : c.arg.rfind("--trace-limit", 0) == 0 ? (long long)o.trace_limit_bytes
                                                                       : o.instruction_ns;
        EXPECT_EQ(taken, c.expect) << c.arg;
    }
}

// A value given twice keeps the last, and says so naming each.
TEST(Options, ARepeatedOptionWarnsWithItsValues) {
    // Another option stands between the two, so repeats are found even when they are not
    // neighbours.
    const auto twice = parse({"--wav=a.wav", "--clock=virtual", "--wav=b.wav"});
    ASSERT_EQ(twice.error, "");
    EXPECT_EQ(twice.options.audio.wav_file, "b.wav");
    EXPECT_EQ(twice.warnings, std::vector<std::string>{
                                  "warning: --wav given twice: \"a.wav\", then \"b.wav\"; the last holds"});
    const auto thrice = parse({"--memory=64", "--memory=128", "--memory=256"});
    EXPECT_EQ(thrice.options.memory_kib, 256u);
    // However often an option is repeated, there is one warning, with the values in the order
    // given. Two are called "twice", three "3 times", and "then" comes before the last.
    EXPECT_EQ(thrice.warnings,
              std::vector<std::string>{
                  "warning: --memory given 3 times: \"64\", \"128\", then \"256\"; the last holds"});
    EXPECT_TRUE(parse({"--wav=a.wav", "--trace=a.txt"}).warnings.empty());
}

// A file's value that starts with "-" is an option given without its value, not a file's name.
TEST(Options, AFileValueThatLooksLikeAnOptionIsRefused) {
    struct Case {
        std::vector<std::string> args;
        std::string error;  // empty: taken
    };
    // The full message is compared because it also tells the way out, a "./" in front of the name.
    // Only the value's first character counts: "./-run.svg" and "a-b.wav" contain a "-" further on
    // and are taken.
    const Case cases[] = {
        {{"--wav", "--timeout=1"},
         "--wav: \"--timeout=1\" looks like an option; a file whose name starts with \"-\" is given as "
         "./--timeout=1"},
        {{"--script=-K"},
         "--script: \"-K\" looks like an option; a file whose name starts with \"-\" is given as ./-K"},
        {{"--trace=--"},
         "--trace: \"--\" looks like an option; a file whose name starts with \"-\" is given as ./--"},
        {{"--plot=./-run.svg"}, ""},
        {{"--wav=a-b.wav"}, ""},
    };
    for (const Case& c : cases) {
        const auto r = parse(c.args);
        EXPECT_EQ(r.error, c.error) << c.args[0];
        if (!c.error.empty()) {
            // A refused word must not end up as the sound file's name; the --wav row is the one
            // that puts this to the test.
            EXPECT_EQ(r.options.audio.wav_file, "");
        }
    }
}

// A host option's name among the program's arguments gets a warning; the program still gets every
// word as it was given.
TEST(Options, AHostOptionAfterTheProgramsArgumentsWarns) {
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> misplaced;  // the words warned of
    };
    // A word is warned of whether it carries a value or not, as "--listen=foo" and "--wav" show,
    // and the warnings keep the order of the words. The name has to be that of a host option, with
    // both dashes, so "--colour=red" and "-wav" pass without a word.
    const Case cases[] = {
        {{"-K", "-Fvoice.raw", "--listen=foo", "--wav"}, {"--listen=foo", "--wav"}},
        {{"--clock=virtual", "-K", "--wav=x.wav"}, {"--wav=x.wav"}},
        {{"-K", "--", "--trace=t.txt"}, {"--trace=t.txt"}},  // this "--" is the program's
        {{"-K", "--K", "--colour=red", "-wav"}, {}},         // not host options
        {{"--", "-K", "--wav=x.wav"}, {}},                   // the user sent them to the program
        {{"--exec=own.com", "-K", "--wav=x.wav"}, {"--wav=x.wav"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const auto r = parse(c.args);
        ASSERT_EQ(r.error, "");
        // The loop below indexes both lists together, so their sizes must agree before it starts.
        ASSERT_EQ(r.warnings.size(), c.misplaced.size());
        for (size_t i = 0; i < c.misplaced.size(); ++i) {
            // The quoted word must be found at index 9, the length of "warning: ", so it stands
            // directly behind that prefix and nothing comes between them.
            EXPECT_EQ(r.warnings[i].find("\"" + c.misplaced[i] + "\" comes after the program's arguments"),
                      std::string("warning: ").size())
                << r.warnings[i];
            // The searched text stops at the opening quote, since the word named after it differs
            // from row to row.
            EXPECT_NE(r.warnings[i].find("host options come first (put it before \""), std::string::npos);
        }
        const auto argv = argv_of(c.args);
        const host::SplitArguments split = host::split_arguments(int(argv.size()), argv.data());
        // split_arguments serves as the measure: parse_options must hand the program the same
        // words, with the warned-of ones still among them.
        EXPECT_EQ(r.options.program_args, split.program);
    }
}

TEST(Options, HelpTellsTheProgramsOwnArguments) {
    const std::string help = host::usage_text();
    // The space after "-K" and "-X" is part of the search, so a longer word that merely begins
    // with those letters does not count as a match.
    for (const char* argument : {"-Ffile", "-K ", "-Mn", "-Rrate", "-X ", "-H, -?", "status 255"})
        EXPECT_NE(help.find(argument), std::string::npos) << argument;
}

}  // namespace
