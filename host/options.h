// The host's command line. Host options come first, as long options with their value after "=";
// the first argument that does not start with "--", or everything after a bare "--", goes to the
// program unchanged (so "srnd -- --K" hands the program "--K"). What each option is and does is in
// its table (host/option_table.cpp); here are the options' values and the rules between them.
#pragma once

#include <string>
#include <vector>

#include "emu/cpu/cpu.h"
#include "emu/machine.h"
#include "emu/sound_setup.h"
#include "host/audio/options.h"
#include "host/console/console.h"
#include "host/joystick/setup.h"

namespace host {

struct Options {
    ConsoleMode console = ConsoleMode::Auto;
    // What a window console falls back to when no window opens (--console=auto); Window: none, the
    // run cannot start.
    ConsoleMode console_without_window = ConsoleMode::Window;
    emu::ClockMode clock = emu::ClockMode::Virtual;
    std::string script_file;         // empty: no script
    std::string screen_log_file;     // where the script's "screen" snapshots go
    std::string trace_file;          // empty: no trace
    uint64_t trace_limit_bytes = 0;  // 0: none
    std::string plot_file;           // empty: no picture of the run (.svg or .png)
    std::string screenshot_file;     // the window's picture at the end (.png); empty: none
    std::string exec_file;           // a DOS program to run on the processor core; empty: the host build
    emu::TimeNs instruction_ns = emu::CpuTiming{}.instruction_ns;
    std::string drive_c;  // --exec: the folder that is drive C:; empty: the current folder
    emu::TimeNs timeout_ns = emu::NEVER;
    JoystickMode joystick = JoystickMode::Auto;
    std::vector<std::string> program_args;  // argv[1..] of the program
    // The machine: conventional memory, processor class, hardware-rule checks.
    unsigned memory_kib = 640;
    emu::CpuClass cpu = emu::CpuClass::I80386;
    bool strict = true;
    // The sound card's jumpers and its resident driver.
    emu::SoundSettings sound;
    // What is heard and recorded: the audio device, the WAV files, the surround receiver.
    AudioOptions audio;
    bool help = false;
    bool version = false;
};

struct SplitArguments {
    std::vector<std::string> host;
    std::vector<std::string> program;
    bool separated = false;  // a bare "--" ended the host options
};
// argv[0] is the host's own name and is skipped.
SplitArguments split_arguments(int argc, const char* const* argv);

// What the host knows about where it runs, for the defaults.
struct Surroundings {
    bool stdin_is_terminal = false;
    bool stdout_is_terminal = false;
    bool display = false;  // DISPLAY or WAYLAND_DISPLAY set: a window may open
    // Why the terminal cannot host the screen console (host/console/terminal_fit.h); empty when it
    // can, or when there is no terminal to ask.
    std::string screen_unfit;
};
Surroundings look_around();

struct ParsedOptions {
    Options options;
    std::string error;                  // empty when the command line is good
    std::vector<std::string> warnings;  // lines for standard error; the run goes on
};
// Defaults: a window when a display is there and both standard input and output are terminals
// (the screen console if it does not open), else the screen console on a terminal, text otherwise;
// on a terminal that cannot host the screen console (TERM unknown, unset or "dumb"), the text
// console with a notice;
// the real clock when standard input is a terminal (a person can type, whatever standard output
// is), the virtual clock otherwise. The controller and the mouse are live input, so they need the real clock
// (and the mouse the screen console); in virtual time "auto" means none. An option given again
// takes its last value, with a warning naming both (a wrapper script's default and the user's own
// are both seen). A host option's name among the program's arguments (srnd -K --wav=x.wav) is
// handed to the program as every such word is, with a warning that says to put it first.
ParsedOptions parse_options(int argc, const char* const* argv, const Surroundings& where);

// The full help, and the short reminder that follows a complaint about the options.
std::string usage_text();
std::string short_usage();

}  // namespace host
