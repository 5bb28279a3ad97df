#include "host/options.h"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cmath>
#include <map>

namespace host {

namespace {

struct HostCli {
    CLI::App app{"srnd: the Tonalux surround demo on an emulated PC/AT", "srnd"};
    std::string console;
    std::string clock;
    std::string joystick;
    double timeout_s = 0;
    Options out;

    HostCli() {
        app.set_help_flag("--help", "Print this help and exit");
        app.allow_extras(false);
        app.add_option("--console", console,
                       "How the program's console is shown: screen (the 80x25 screen drawn with curses; the "
                       "default on a terminal), text (its output as UTF-8) or cp437 (its exact bytes)")
            ->check(CLI::IsMember({"screen", "text", "cp437"}));
        app.add_option("--clock", clock,
                       "real (machine time follows the wall clock; the default at a terminal) or virtual "
                       "(time jumps to the next event; exactly repeatable; the default otherwise)")
            ->check(CLI::IsMember({"real", "virtual"}));
        app.add_option("--joystick", joystick,
                       "Where joystick A's moves come from: auto (the first game controller found, else "
                       "none; the default), controller (a game controller or joystick, plugged in now or "
                       "later), mouse (the pointer over the screen, a button for fire) or none (an empty "
                       "socket). A script with joy lines drives the joystick instead")
            ->check(CLI::IsMember({"auto", "controller", "mouse", "none"}));
        app.add_option("--script", out.script_file, "Timed keys, joystick moves and screen snapshots");
        app.add_option("--screen-log", out.screen_log_file, "File the script's screen snapshots are appended to");
        app.add_option("--trace", out.trace_file, "Write the program's ports, interrupts, calls and vectors");
        app.add_option("--timeout", timeout_s, "Stop a run that has not ended after SECONDS of machine time")
            ->check(CLI::PositiveNumber);
    }
};

}  // namespace

SplitArguments split_arguments(int argc, const char* const* argv) {
    SplitArguments split;
    int i = 1;
    for (; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--") {
            ++i;
            break;
        }
        if (arg.rfind("--", 0) != 0) break;
        split.host.push_back(arg);
    }
    for (; i < argc; ++i) split.program.emplace_back(argv[i]);
    return split;
}

Surroundings look_around() { return {isatty(STDIN_FILENO) == 1, isatty(STDOUT_FILENO) == 1}; }

ParsedOptions parse_options(int argc, const char* const* argv, const Surroundings& where) {
    SplitArguments split = split_arguments(argc, argv);
    HostCli cli;
    ParsedOptions result;
    std::vector<std::string> reversed(split.host.rbegin(), split.host.rend());  // CLI11 takes them last first
    try {
        cli.app.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        result.options.help = true;
        return result;
    } catch (const CLI::ParseError& e) {
        result.error = e.what();
        return result;
    }
    Options& o = cli.out;
    const bool person_at_terminal = where.stdin_is_terminal && where.stdout_is_terminal;
    if (cli.console.empty()) o.console = person_at_terminal ? ConsoleMode::Screen : ConsoleMode::Text;
    else if (cli.console == "screen") o.console = ConsoleMode::Screen;
    else if (cli.console == "text") o.console = ConsoleMode::Text;
    else o.console = ConsoleMode::Cp437;
    if (cli.clock.empty()) o.clock = person_at_terminal ? emu::ClockMode::Real : emu::ClockMode::Virtual;
    else o.clock = cli.clock == "real" ? emu::ClockMode::Real : emu::ClockMode::Virtual;
    if (cli.app.count("--timeout")) {
        const double ns = std::round(cli.timeout_s * double(emu::NS_PER_SECOND));
        if (!(ns < 9.0e18)) {
            result.error = "--timeout: too long";
            return result;
        }
        o.timeout_ns = emu::TimeNs(ns);
    }
    if (cli.joystick == "controller") o.joystick = JoystickMode::Controller;
    else if (cli.joystick == "mouse") o.joystick = JoystickMode::Mouse;
    else if (cli.joystick == "none") o.joystick = JoystickMode::None;
    if ((o.joystick == JoystickMode::Controller || o.joystick == JoystickMode::Mouse) &&
        o.clock != emu::ClockMode::Real) {
        result.error = "--joystick=" + cli.joystick + ": live input needs the real clock (--clock=real)";
        return result;
    }
    if (o.joystick == JoystickMode::Mouse && o.console != ConsoleMode::Screen) {
        result.error = "--joystick=mouse: the mouse is read over the screen console (--console=screen)";
        return result;
    }
    if (o.console == ConsoleMode::Screen && !(where.stdin_is_terminal && where.stdout_is_terminal)) {
        result.error = "--console=screen: standard input and output must be a terminal";
        return result;
    }
    o.program_args = std::move(split.program);
    result.options = std::move(o);
    return result;
}

std::string usage_text() {
    HostCli cli;
    return "Usage: srnd [HOST OPTIONS] [--] [PROGRAM ARGUMENTS]\n"
           "Host options come first, each as --name=value; the first argument that does not start with\n"
           "\"--\", or everything after a bare \"--\", goes to the program unchanged.\n\n" +
           cli.app.help("", CLI::AppFormatMode::Normal);
}

}  // namespace host
