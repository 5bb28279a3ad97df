#include "host/options.h"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "host/plot/plot_file.h"

namespace host {

namespace {

// CLI11 finds the options and their values; the values are judged here, for messages that say
// what is wanted.
struct HostCli {
    CLI::App app{"srnd", "srnd"};
    std::string console, clock, script, screen_log, trace, plot, screenshot, timeout, joystick, exec,
        instruction_ns;
    std::string memory, cpu, strict, card, card_revision, card_model, driver, driver_shadow, driver_entries,
        dma, irq;
    std::string audio[std::size(AUDIO_OPTION_NAMES)];
    bool version = false;

    HostCli() {
        app.set_help_flag("--help");
        app.allow_extras(false);
        // An option given again overrides the earlier one, as with most command-line tools (a
        // wrapper script's default followed by the user's own).
        app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
        app.add_flag("--version", version);
        app.add_option("--console", console);
        app.add_option("--clock", clock);
        app.add_option("--joystick", joystick);
        app.add_option("--script", script);
        app.add_option("--screen-log", screen_log);
        app.add_option("--trace", trace);
        app.add_option("--plot", plot);
        app.add_option("--screenshot", screenshot);
        app.add_option("--exec", exec);
        app.add_option("--instruction-ns", instruction_ns);
        app.add_option("--timeout", timeout);
        app.add_option("--memory", memory);
        app.add_option("--cpu", cpu);
        app.add_option("--strict", strict);
        app.add_option("--card", card);
        app.add_option("--card-revision", card_revision);
        app.add_option("--card-model", card_model);
        app.add_option("--driver", driver);
        app.add_option("--driver-shadow", driver_shadow);
        app.add_option("--driver-entries", driver_entries);
        app.add_option("--dma", dma);
        app.add_option("--irq", irq);
        for (size_t i = 0; i < std::size(AUDIO_OPTION_NAMES); ++i)
            app.add_option(AUDIO_OPTION_NAMES[i], audio[i]);
    }
};

// A positive decimal number of seconds, as strtod reads it, and nothing after it.
bool parse_timeout(const std::string& text, emu::TimeNs& out) {
    if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '.')) return false;
    char* end = nullptr;
    const double seconds = std::strtod(text.c_str(), &end);
    if (*end != '\0' || !(seconds > 0) || !(seconds < 1e9)) return false;
    out = std::max<emu::TimeNs>(1, emu::TimeNs(std::llround(seconds * double(emu::NS_PER_SECOND))));
    return true;
}

// A decimal number from `low` to `high`, and nothing after it.
bool parse_decimal(const std::string& text, long low, long high, long& out) {
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    if (text.size() > 9) return false;
    out = std::strtol(text.c_str(), nullptr, 10);
    return out >= low && out <= high;
}

bool parse_yes_no(const std::string& text, bool& out) {
    if (text == "yes")
        out = true;
    else if (text == "no")
        out = false;
    else
        return false;
    return true;
}

// The machine's and the sound hardware's settings; an empty result when all are good.
std::string machine_options(const HostCli& cli, Options& o) {
    const CLI::App& app = cli.app;
    long n = 0;
    if (app.count("--memory")) {
        if (!parse_decimal(cli.memory, 64, 640, n))
            return "--memory: \"" + cli.memory + "\" is not 64-640 (KiB)";
        o.memory_kib = unsigned(n);
    }
    if (app.count("--cpu")) {
        if (cli.cpu == "8086")
            o.cpu = emu::CpuClass::I8086;
        else if (cli.cpu == "286")
            o.cpu = emu::CpuClass::I80286;
        else
            return "--cpu: \"" + cli.cpu + "\" is not 8086 or 286";
    }
    if (app.count("--strict") && !parse_yes_no(cli.strict, o.strict))
        return "--strict: \"" + cli.strict + "\" is not yes or no";
    emu::TonaluxSettings& card = o.sound.card;
    emu::TxsoundSettings& driver = o.sound.driver;
    if (app.count("--card") && !emu::tonalux_parse_base(cli.card, card))
        return "--card: \"" + cli.card + "\" is not 0x388, 0x384, 0x38C, 0x288 or none";
    if (app.count("--card-model")) {
        emu::TonaluxPreset preset;
        if (!emu::tonalux_preset_from_name(cli.card_model, preset))
            return "--card-model: \"" + cli.card_model + "\" is not 0, 1, 2, 2b, 3 or unmatched";
        emu::tonalux_apply_preset(card, preset);
    }
    if (app.count("--card-revision")) {
        if (!parse_decimal(cli.card_revision, 0, 7, n))
            return "--card-revision: \"" + cli.card_revision + "\" is not 0-7";
        card.revision = uint8_t(n);
    }
    if (app.count("--driver")) {
        if (cli.driver == "none")
            driver.loaded = false;
        else if (!emu::txsound_parse_version(cli.driver, driver.version))
            return "--driver: \"" + cli.driver + "\" is not none or a version such as 1.03";
    }
    if (app.count("--driver-shadow") && !parse_yes_no(cli.driver_shadow, driver.offers_shadow))
        return "--driver-shadow: \"" + cli.driver_shadow + "\" is not yes or no";
    if (app.count("--driver-entries")) {
        if (!parse_decimal(cli.driver_entries, 0, 10, n))
            return "--driver-entries: \"" + cli.driver_entries + "\" is not 0-10";
        driver.entry_count = uint16_t(n);
    }
    // The card's jumpers and what its driver was told are the same setting.
    if (app.count("--dma")) {
        if (!parse_decimal(cli.dma, 0, 7, n)) return "--dma: \"" + cli.dma + "\" is not 0-7";
        card.dma_channel = driver.dma_channel = uint8_t(n);
    }
    if (app.count("--irq")) {
        if (!parse_decimal(cli.irq, 0, 15, n)) return "--irq: \"" + cli.irq + "\" is not 0-15";
        card.irq = driver.irq = uint8_t(n);
    }
    return "";
}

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

Surroundings look_around() {
    auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value && *value;
    };
    return {isatty(STDIN_FILENO) == 1, isatty(STDOUT_FILENO) == 1, set("DISPLAY") || set("WAYLAND_DISPLAY")};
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
        return fail(name + ": needs a value (" + name + "=VALUE)");
    } catch (const CLI::ParseError& e) {
        return fail(e.what());
    }
    Options& o = result.options;
    if (cli.version) {
        o.version = true;
        return result;
    }
    const bool person_at_terminal = where.stdin_is_terminal && where.stdout_is_terminal;
    const ConsoleMode terminal_console = person_at_terminal ? ConsoleMode::Screen : ConsoleMode::Text;
    if (cli.app.count("--console") == 0 || cli.console == "auto") {
        // A window where a display is there and a person at the terminal that started srnd; the
        // terminal's console if no window opens.
        o.console = where.display && person_at_terminal ? ConsoleMode::Window : terminal_console;
        o.console_without_window = terminal_console;
    } else if (cli.console == "window") {
        o.console = ConsoleMode::Window;
    } else if (cli.console == "screen") {
        o.console = ConsoleMode::Screen;
    } else if (cli.console == "text") {
        o.console = ConsoleMode::Text;
    } else if (cli.console == "cp437") {
        o.console = ConsoleMode::Cp437;
    } else {
        return fail("--console: \"" + cli.console + "\" is not auto, window, screen, text or cp437");
    }
    // The clock follows the keyboard: with a terminal on standard input a person may type, wherever
    // the output goes (srnd -H > help.txt still pages with the keys).
    if (cli.app.count("--clock") == 0)
        o.clock = where.stdin_is_terminal || o.console == ConsoleMode::Window ? emu::ClockMode::Real
                                                                              : emu::ClockMode::Virtual;
    else if (cli.clock == "real")
        o.clock = emu::ClockMode::Real;
    else if (cli.clock == "virtual")
        o.clock = emu::ClockMode::Virtual;
    else
        return fail("--clock: \"" + cli.clock + "\" is not real or virtual");
    if (cli.app.count("--timeout") && !parse_timeout(cli.timeout, o.timeout_ns))
        return fail("--timeout: \"" + cli.timeout + "\" is not a positive number of seconds");
    for (const auto& [name, value] :
         {std::pair{"--script", &cli.script}, std::pair{"--screen-log", &cli.screen_log},
          std::pair{"--trace", &cli.trace}, std::pair{"--plot", &cli.plot}, std::pair{"--exec", &cli.exec},
          std::pair{"--screenshot", &cli.screenshot}})
        if (cli.app.count(name) && value->empty()) return fail(std::string(name) + ": needs a FILE");
    if (PlotFormat format; cli.app.count("--plot") && !plot_format_of(cli.plot, format))
        return fail("--plot: \"" + cli.plot + "\" is not a .svg, .png or .txt file");
    if (cli.app.count("--screenshot") &&
        (cli.screenshot.size() < 5 || cli.screenshot.compare(cli.screenshot.size() - 4, 4, ".png") != 0))
        return fail("--screenshot: \"" + cli.screenshot + "\" is not a .png file");
    if (cli.app.count("--joystick")) {
        if (cli.joystick == "auto")
            o.joystick = JoystickMode::Auto;
        else if (cli.joystick == "controller")
            o.joystick = JoystickMode::Controller;
        else if (cli.joystick == "mouse")
            o.joystick = JoystickMode::Mouse;
        else if (cli.joystick == "none")
            o.joystick = JoystickMode::None;
        else
            return fail("--joystick: \"" + cli.joystick + "\" is not auto, controller, mouse or none");
    }
    if ((o.joystick == JoystickMode::Controller || o.joystick == JoystickMode::Mouse) &&
        o.clock != emu::ClockMode::Real)
        return fail("--joystick=" + cli.joystick + ": live input needs the real clock (--clock=real)");
    if (o.joystick == JoystickMode::Mouse && o.console != ConsoleMode::Screen &&
        o.console != ConsoleMode::Window)
        return fail(
            "--joystick=mouse: the mouse is read over the window or the screen console "
            "(--console=window or screen)");
    if (o.console == ConsoleMode::Screen && !person_at_terminal)
        return fail("--console=screen: standard input and output must be a terminal");
    if (std::string bad = machine_options(cli, o); !bad.empty()) return fail(bad);
    for (size_t i = 0; i < std::size(AUDIO_OPTION_NAMES); ++i)
        if (cli.app.count(AUDIO_OPTION_NAMES[i]))
            if (std::string bad = read_audio_option(AUDIO_OPTION_NAMES[i], cli.audio[i], o.audio);
                !bad.empty())
                return fail(bad);
    o.script_file = cli.script;
    o.screen_log_file = cli.screen_log;
    o.trace_file = cli.trace;
    o.plot_file = cli.plot;
    o.screenshot_file = cli.screenshot;
    o.exec_file = cli.exec;
    if (cli.app.count("--instruction-ns")) {
        long n = 0;
        if (!parse_decimal(cli.instruction_ns, 1, 1000000, n))
            return fail("--instruction-ns: \"" + cli.instruction_ns + "\" is not 1-1000000 (nanoseconds)");
        o.instruction_ns = n;
    }
    if (!o.exec_file.empty() && o.cpu == emu::CpuClass::I8086)
        return fail("--cpu=8086: the processor core of --exec is a 386, which the program sees as a 286");
    o.program_args = std::move(split.program);
    return result;
}

std::string short_usage() {
    return "Usage: srnd [--console=auto|window|screen|text|cp437] [--clock=real|virtual] [--script=FILE]\n"
           "            [--screen-log=FILE] [--trace=FILE] [--timeout=SECONDS] [--] [PROGRAM ARGUMENTS]\n"
           "srnd --help tells more.\n";
}

std::string usage_text() {
    return "Usage: srnd [HOST OPTIONS] [--] [PROGRAM ARGUMENTS]\n"
           "Runs the Tonalux surround demo on an emulated PC/AT. Host options come first, each as\n"
           "--name=value; the first argument that does not start with \"--\", or everything after a\n"
           "bare \"--\", goes to the program unchanged (srnd -- --K hands it \"--K\").\n"
           "\n"
           "  --console=auto      the window where a display is there, else the screen console on a\n"
           "                      terminal, else text (the default)\n"
           "  --console=window    the emulated 80x25 screen as a VGA shows it and the speaker meter,\n"
           "                      in a window (Alt-Enter: full screen; the close box leaves at once)\n"
           "  --console=screen    draw the emulated 80x25 screen in the terminal\n"
           "  --console=text      write the program's output as UTF-8\n"
           "  --console=cp437     write the program's output as its exact code page 437 bytes\n"
           "  --clock=real        machine time follows the wall clock (the default when standard\n"
           "                      input is a terminal)\n"
           "  --clock=virtual     time jumps to the next event: fast, exactly repeatable, input from\n"
           "                      the script only (the default otherwise)\n"
           "  --script=FILE       keys, joystick moves and screen snapshots at set machine times\n"
           "  --screen-log=FILE   where the script's screen snapshots go\n"
           "  --trace=FILE        the program's ports, interrupts, far calls and vector changes\n"
           "  --plot=FILE         after the run, a picture of it (.svg or .png): the receiver's feeds,\n"
           "                      the mixer levels and path the program set, the keys and moves;\n"
           "                      .txt: the numbers behind the picture\n"
           "  --screenshot=FILE   when the run ends, the window's picture (the screen and the meter) as\n"
           "                      a .png, with any console and in virtual time too\n"
           "  --timeout=SECONDS   stop a run that has not ended after this much machine time\n"
           "  --exec=FILE         run this DOS program (SRND.COM, or any .COM or .EXE) on a processor\n"
           "                      core in the machine instead of the built-in demo\n"
           "  --instruction-ns=N  what one instruction of the core costs in machine time (4; 500 is\n"
           "                      an 80286 at 12 MHz)\n"
           "  --joystick=SOURCE   joystick A: auto (a game controller if one is there, else none),\n"
           "                      controller, mouse (over the window or the screen console) or none;\n"
           "                      a script\n"
           "                      with joy lines drives it instead\n"
           "\n"
           "The machine:\n"
           "  --memory=KIB        conventional memory, 64-640 (640)\n"
           "  --cpu=8086|286      processor class (286)\n"
           "  --strict=yes|no     a broken hardware rule stops the run (yes), or only warns\n"
           "  --card=BASE|none    the Tonalux card's base port: 0x388, 0x384, 0x38C, 0x288 (0x388)\n"
           "  --card-model=M      the board: 0, 1, 2, 2b, 3, unmatched (2, revision 3)\n"
           "  --card-revision=N   board revision 0-7 read from its control register\n"
           "  --dma=N --irq=N     the card's DMA channel and IRQ line, as its driver reports them (5, 7)\n"
           "  --driver=none|V     the resident driver TXSOUND.SYS: not loaded, or version V (1.03);\n"
           "                      1.02 and lower are too old for the demo\n"
           "  --driver-shadow=no  the driver keeps its register shadow to itself\n"
           "  --driver-entries=N  entries in the driver's table, 0-10 (10)\n"
           "  --help              this text\n"
           "  --version           srnd's version and the libraries it runs with\n"
           "\n" +
           audio_usage() +
           "\n"
           "Keys at the terminal (real clock): Ctrl-\\ is Ctrl-Break, Ctrl-] leaves at once.\n"
           "Exit status: the program's own; 130 after a console break or Ctrl-]; 124 on --timeout;\n"
           "125 on a machine fault; 2 for bad options or input files, or an output that is an input\n"
           "or another output; 74 when an output could not be written; 70 on an internal error;\n"
           "128+N when stopped by signal N (129 SIGHUP, 130 SIGINT, 131 SIGQUIT, 141 SIGPIPE,\n"
           "143 SIGTERM). Outputs are written beside their names and put in place when the run ends.\n";
}

}  // namespace host
