#include "host/options.h"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cstdlib>

#include "host/console/terminal_fit.h"
#include "host/option_table.h"

namespace host {

namespace {

// CLI11 finds the options and their values and runs each option's check, made from its table entry.
struct HostCli {
    CLI::App app{"srnd", "srnd"};
    std::vector<std::pair<const OptionSpec*, CLI::Option*>> options;

    HostCli() {
        app.set_help_flag("--help");
        app.allow_extras(false);
        for (const OptionSpec& entry : host_options()) {
            if (entry.name == "--help") continue;  // CLI11's own, which answers before any complaint
            if (entry.kind == OptionKind::Flag) {
                options.emplace_back(&entry, app.add_flag(entry.name));
                continue;
            }
            CLI::Option* option = app.add_option(entry.name);
            option->expected(1)->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
            option->check(CLI::Validator(
                [&entry](std::string& value) {
                    Options scratch;
                    std::string error;
                    entry.take(value, scratch, error);
                    return error;  // CLI11's way: empty when good
                },
                entry.value));
            options.emplace_back(&entry, option);
        }
    }
};

// "--wav given twice: "a.wav", then "b.wav"; the last holds"
std::string repeated(const std::string& name, const std::vector<std::string>& values) {
    std::string list;
    for (size_t i = 0; i < values.size(); ++i)
        list += (i == 0 ? "\"" : i + 1 == values.size() ? "\", then \"" : "\", \"") + values[i];
    const std::string times = values.size() == 2 ? "twice" : std::to_string(values.size()) + " times";
    return "warning: " + name + " given " + times + ": " + list + "\"; the last holds";
}

// Words among the program's arguments that name a host option: the demo takes no word that starts
// with "--" (it skips one "-" and reads the second as its letter), so such a word was meant for the
// host. After a bare "--" the user asked for them to go to the program.
void warn_of_misplaced_options(const SplitArguments& split, std::vector<std::string>& warnings) {
    if (split.separated) return;
    for (const std::string& word : split.program) {
        if (word.rfind("--", 0) != 0 || !find_host_option(word.substr(0, word.find('=')))) continue;
        warnings.push_back(
            "warning: \"" + word +
            "\" comes after the program's arguments, so it goes to the program; host options come "
            "first (put it before \"" +
            split.program.front() + "\")");
    }
}

// The rules between options, and the defaults that depend on where the run is; false, and which rule
// is broken, when one is. A default that had to give way says so in `warnings`.
bool judge_together(const HostCli& cli, const Surroundings& where, Options& o, std::string& error,
                    std::vector<std::string>& warnings) {
    const bool person_at_terminal = where.stdin_is_terminal && where.stdout_is_terminal;
    if (o.console == ConsoleMode::Auto) {
        // A window where a display is there and a person at the terminal that started srnd; the
        // terminal's own console if no window opens: the screen console where the terminal can
        // host it, else the text console, said so.
        const bool screen_fits = where.screen_unfit.empty();
        const ConsoleMode terminal =
            person_at_terminal && screen_fits ? ConsoleMode::Screen : ConsoleMode::Text;
        o.console = where.display && person_at_terminal ? ConsoleMode::Window : terminal;
        o.console_without_window = terminal;
        if (person_at_terminal && !screen_fits && o.console == ConsoleMode::Text)
            warnings.push_back(where.screen_unfit + ": the program's output as text instead of its screen");
    }
    // The clock follows the keyboard: with a terminal on standard input a person may type, wherever
    // the output goes (srnd -H > help.txt still pages with the keys); a window reads its own keys.
    if (cli.app.count("--clock") == 0)
        o.clock = where.stdin_is_terminal || o.console == ConsoleMode::Window ? emu::ClockMode::Real
                                                                              : emu::ClockMode::Virtual;
    const bool live_joystick = o.joystick == JoystickMode::Controller || o.joystick == JoystickMode::Mouse;
    const std::string joystick = o.joystick == JoystickMode::Mouse ? "mouse" : "controller";
    if (live_joystick && o.clock != emu::ClockMode::Real)
        return refuse(error, "--joystick=" + joystick + ": live input needs the real clock (--clock=real)");
    if (o.joystick == JoystickMode::Mouse && o.console != ConsoleMode::Screen &&
        o.console != ConsoleMode::Window)
        return refuse(error,
                      "--joystick=mouse: the mouse is read over the window or the screen console "
                      "(--console=window or screen)");
    if (o.console == ConsoleMode::Screen && !person_at_terminal)
        return refuse(error, "--console=screen: standard input and output must be a terminal");
    if (o.console == ConsoleMode::Screen && !where.screen_unfit.empty())
        return refuse(error, "--console=screen: " + where.screen_unfit +
                                 " (--console=text writes the program's output as text)");
    return true;
}

}  // namespace

SplitArguments split_arguments(int argc, const char* const* argv) {
    SplitArguments split;
    int i = 1;
    for (; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--") {
            split.separated = true;
            ++i;
            break;
        }
        if (arg.rfind("--", 0) != 0) break;
        split.host.push_back(arg);
    }
    for (; i < argc; ++i) split.program.emplace_back(argv[i]);
    return split;
}

Surroundings look_around() {
    auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value && *value;
    };
    Surroundings where{isatty(STDIN_FILENO) == 1, isatty(STDOUT_FILENO) == 1,
                       set("DISPLAY") || set("WAYLAND_DISPLAY"), ""};
    if (where.stdin_is_terminal && where.stdout_is_terminal) screen_console_fits(where.screen_unfit);
    return where;
}

ParsedOptions parse_options(int argc, const char* const* argv, const Surroundings& where) {
    SplitArguments split = split_arguments(argc, argv);
    HostCli cli;
    ParsedOptions result;
    auto fail = [&result](std::string message) {
        result.error = std::move(message);
        return result;
    };
    std::vector<std::string> reversed(split.host.rbegin(), split.host.rend());  // CLI11 takes them last first
    try {
        cli.app.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        result.options.help = true;
        return result;
    } catch (const CLI::ArgumentMismatch& e) {
        const std::string what = e.what();
        const std::string name = what.substr(0, what.find(':'));
        const OptionSpec* entry = find_host_option(name);
        return fail(name + ": needs a value (" + name + "=" + (entry ? entry->value : "VALUE") + ")");
    } catch (const CLI::ParseError& e) {
        return fail(e.what());
    }
    Options& o = result.options;
    // In the table's order: a later entry may build on an earlier one's setting.
    for (const auto& [entry, option] : cli.options) {
        if (option->count() == 0) continue;
        if (entry->kind == OptionKind::Flag) {
            std::string unused;
            entry->take("", o, unused);
            continue;
        }
        const std::vector<std::string>& values = option->results();
        if (values.size() > 1) result.warnings.push_back(repeated(entry->name, values));
        if (std::string bad; !entry->take(values.back(), o, bad)) return fail(entry->name + ": " + bad);
    }
    if (o.version) return result;
    if (std::string bad; !judge_together(cli, where, o, bad, result.warnings)) return fail(bad);
    warn_of_misplaced_options(split, result.warnings);
    o.program_args = std::move(split.program);
    return result;
}

}  // namespace host
