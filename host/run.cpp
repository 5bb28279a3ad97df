#include "host/run.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>

#include "app/settings.h"
#include "emu/cpu/exec.h"
#include "emu/dos/dos.h"
#include "emu/keyboard.h"
#include "emu/program_runtime.h"
#include "host/activity.h"
#include "host/audio/pacer.h"
#include "host/audio/setup.h"
#include "host/console/console.h"
#include "host/console/terminal.h"
#include "host/files/standard_output.h"
#include "host/host_clock.h"
#include "host/joystick/setup.h"
#include "host/message_text.h"
#include "host/plot/recorder.h"
#include "host/run_inputs.h"
#include "host/run_outputs.h"
#include "host/script_player.h"
#include "host/trace_tee.h"

namespace host {

namespace {

// A run goes through five phases: it reads every input (run_inputs.h), opens every output
// (run_outputs.h), assembles the machine with everything attached to it, runs the program, and
// finishes (the outputs put in place). The first three refuse with a message and change no file;
// each phase's data is a struct of its own, declared in the order in which their parts may be
// destroyed.

emu::MachineSettings machine_settings(const Options& o) {
    emu::MachineSettings s;
    s.clock = o.clock;
    s.timeout_ns = o.timeout_ns;
    s.memory_kib = o.memory_kib;
    s.cpu = o.cpu;
    s.strict = o.strict;
    // A program of the user's sees drive C: and nothing outside it; the built-in demo takes its
    // file names as the host's own.
    if (!o.exec_file.empty()) s.drive_c = o.drive_c.empty() ? "." : o.drive_c;
    return s;
}

emu::SoundSettings sound_settings(const Options& o) {
    // The DAC's history is for tests and tools that look back at the frames; a run hands every
    // frame on as it comes and keeps none.
    emu::SoundSettings s = o.sound;
    s.card.dac_capacity_frames = 0;
    return s;
}

// The machine and what is attached to it for the run.
struct RunParts {
    explicit RunParts(const Options& o)
        : console(make_console(o.console, o.clock == emu::ClockMode::Real, o.console_without_window,
                               &console_error)),
          machine(machine_settings(o)),
          // Under --exec the driver is TXSOUND.SYS as real code, which the start-up loads.
          sound(emu::install_sound_hardware(
              machine, sound_settings(o),
              o.exec_file.empty() ? emu::DriverCode::Host : emu::DriverCode::Machine)) {}
    std::string console_error;  // why no window opened (console then null)
    std::unique_ptr<Console> console;
    TraceTee traces;
    emu::Machine machine;
    emu::SoundHardware sound;
    std::unique_ptr<AudioPacer> pacer;
    JoystickSetup joystick;
    std::unique_ptr<ActivityWatch> activity;
    std::unique_ptr<PlotRecorder> recorder;
    std::unique_ptr<ScriptPlayer> player;
};

// How the program's run ended.
struct RunEnd {
    int status = 0;
    bool broke_down = false;  // an internal error: no output is put in place
    std::string message;      // one line for standard error; empty: nothing to say
};

void attach_sound(RunInputs& in, RunOutputs& out, RunParts& parts) {
    emu::TonaluxCard* card = parts.sound.card;
    if (!card) return;
    card->set_audio_out(out.audio.get());
    if (in.line_in.frames()) card->analog().set_line_in(in.line_in.feed());
    if (AudioDevice* device = out.audio->device())
        parts.pacer = std::make_unique<AudioPacer>(
            parts.machine, *card, device->period_ns(),
            [device](emu::TimeNs at_least_ns) { return device->next_pull_in_ns(at_least_ns); });
}

// What the console shows beside the program's screen, if it shows more: the meter and host line.
void show_run_on_console(const Options& o, bool pictures, bool joystick_live, RunOutputs& out,
                         RunParts& parts) {
    AudioFanout& audio = *out.audio;
    audio.set_meter_shown(parts.console->shows_meter() || pictures);
    RunView view;
    view.meter = [&audio](emu::Machine&, bool compact) {
        const SpeakerMeter& meter = audio.meter();
        if (compact) return MeterView{{}, {}, meter.compact_row(), meter.compact_tones()};
        return MeterView{audio.meter_rows(), meter.tones(), {}, {}};
    };
    view.status = [activity = parts.activity.get(), audio_status = out.audio_status, joystick_live,
                   real_clock = o.clock == emu::ClockMode::Real](emu::Machine& m) {
        HostLineState state;
        state.activity = activity->look(m);
        state.joystick_live = joystick_live;
        state.audio = audio_status;
        state.real_clock = real_clock;
        state.keys_read = real_clock;  // (a console that reads none says so)
        state.host_behind = real_clock && !m.clock_keeping_up();
        return state;
    };
    view.picture = [&audio](emu::Machine&) { return audio.meter_picture(); };
    out.screenshots.show_run(view);
    parts.console->show_run(std::move(view));
}

void set_clock_policy(const Options& o, RunOutputs& out, RunParts& parts) {
    // An audio device plays the card's output as the wall clock goes, so machine time never runs
    // ahead of it; the host wakes for the pacer's steps only, and the events between two steps are
    // handled in the second one's wake. Without a device the machine may run ahead as far as the
    // console lets it.
    const emu::TimeNs ahead_ns = out.audio->device() ? 0 : parts.console->run_ahead_ns();
    std::function<emu::TimeNs()> next_step;
    if (parts.pacer) next_step = [pacer = parts.pacer.get()] { return pacer->next_step(); };
    // Under --exec machine time is what the core's instructions cost (emu::RealClock::Pace).
    parts.machine.set_clock_policy(make_host_clock(o.clock, *parts.console, parts.joystick.source.get(),
                                                   ahead_ns, std::move(next_step), !o.exec_file.empty()));
}

bool assemble(const Options& o, RunInputs& in, RunOutputs& out, RunParts& parts, std::string& error) {
    attach_sound(in, out, parts);
    const bool script_moves = script_moves_joystick(in.script);
    parts.joystick = set_up_joystick(o.joystick, script_moves, parts.machine, *parts.console);
    if (!parts.joystick.error.empty()) {
        error = parts.joystick.error;
        return false;
    }
    parts.activity = std::make_unique<ActivityWatch>(parts.sound.card);
    const bool pictures = !o.screenshot_file.empty() || in.script.first_shot_line != 0;
    show_run_on_console(o, pictures, parts.joystick.source != nullptr || script_moves, out, parts);
    // The picture's recorder reads the trace's driver calls, takes the receiver's feeds and marks
    // the input from here on (the stick plugged in at rest above is not a move).
    if (out.plot.is_open()) {
        parts.recorder =
            std::make_unique<PlotRecorder>(parts.machine, parts.sound.mixer_level_entry, o.audio.decoder);
        out.audio->attach_feeds_sink(parts.recorder.get());
    }
    // When nothing on the machine's thread reads the receiver while the run goes on, the receiver
    // and the files are made on a thread of their own (host/audio/fanout.h).
    out.audio->run_on_worker();
    parts.traces.add(out.trace_lines.get());
    parts.traces.add(parts.recorder.get());
    parts.machine.trace = parts.traces.sink();
    set_clock_policy(o, out, parts);
    parts.player = std::make_unique<ScriptPlayer>(
        parts.machine, std::move(in.script), out.screen_log.is_open() ? out.screen_log.stream() : nullptr);
    parts.player->on_shot = [&out, &machine = parts.machine](const std::string& file) {
        out.screenshots.take(machine, file);
    };
    // With a person at the keyboard more input may always come; otherwise only the script's.
    if (o.clock == emu::ClockMode::Real)
        parts.machine.input_may_come = [] { return true; };
    else
        // (A key already pressed but not yet taken by the BIOS counts too: the clock sees to that.)
        parts.machine.input_may_come = [player = parts.player.get()] { return player->input_to_come(); };
    return true;
}

// In virtual time the script is the only input: say what would let the run go on.
std::string no_input_hint(const Options& o) {
    return std::string(o.script_file.empty() ? "no --script gives it keys" : "the script has no keys left") +
           ": add them (a line like \"5 key Esc\"), or --timeout=SECONDS to let it run that long";
}

emu::Machine::ProgramEnd run_built_in_program(const Options& o, emu::Machine& machine) {
    // The program's command line, alive for the whole run.
    std::vector<std::string> args{"SRND.EXE"};
    args.insert(args.end(), o.program_args.begin(), o.program_args.end());
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    app_load_image();
    return machine.run_program([&] { app_main(int(args.size()), argv.data()); });
}

// A host file's name as DOS would show it: the last part of the path, in upper case.
std::string dos_file_name(const std::string& path) {
    std::string name = path.substr(path.find_last_of('/') + 1);
    for (char& c : name)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return name;
}

RunEnd run_program(const Options& o, const RunInputs& in, RunParts& parts) {
    RunEnd end;
    try {
        parts.console->attach(parts.machine);
        if (!o.exec_file.empty()) parts.machine.dos().set_program_name(dos_file_name(o.exec_file));
        emu::SeamBinding bound(parts.machine);
        const emu::Machine::ProgramEnd ended =
            o.exec_file.empty() ? run_built_in_program(o, parts.machine)
                                : emu::exec_program(parts.machine, in.exec_image, in.exec_tail,
                                                    emu::CpuTiming{o.instruction_ns}, parts.sound.config_sys);
        end.status = ended.by_break ? STATUS_BREAK : ended.status;
    } catch (const emu::RunTimeout& e) {
        end.status = STATUS_TIMEOUT;
        end.message = std::string("timeout: ") + e.what();
    } catch (const emu::InputNeverComes& e) {
        end.status = STATUS_FAULT;
        end.message = std::string("machine fault: ") + e.what() + "; " + no_input_hint(o);
    } catch (const emu::MachineFault& e) {
        end.status = STATUS_FAULT;
        end.message = std::string("machine fault: ") + e.what();
    } catch (const emu::HostQuit& q) {
        end.status = q.status;
        if (const int sig = quit_signal())
            end.message = std::string("stopped by signal ") + sigabbrev_np(sig) +
                          (sig == SIGHUP && keyboard_hung_up() ? ": the terminal hung up" : "");
        else
            end.message = "stopped by the quit key (Ctrl-])";
    } catch (const std::bad_alloc&) {
        end.broke_down = true;
        end.message = "out of memory";
    } catch (const std::exception& e) {
        end.broke_down = true;
        end.message = std::string("internal error: ") + e.what();
    }
    return end;
}

int finish(RunParts& parts, RunOutputs& out, const RunEnd& end) {
    parts.machine.trace = nullptr;
    if (parts.sound.card) parts.sound.card->sync();  // the last of the sound, up to the end
    parts.console->finish(parts.machine);
    if (!end.message.empty()) print_message(end.message);
    // A run that broke down leaves every file as it was (the temporary files go with their owners).
    if (end.broke_down) return STATUS_INTERNAL_ERROR;
    // Standard output is an output too: if it lost the program's text, no other is put in place.
    // (A terminal that hung up took with it what was still to be shown there: the person is gone,
    // and the hang-up is the end to report, as SIGPIPE's is for a pipe whose reader left.)
    std::string why;
    if (!standard_output_written(why) && !keyboard_hung_up()) {
        print_message("writing standard output: " + why);
        return STATUS_OUTPUT_FAILED;
    }
    if (!put_outputs_in_place(out, parts.machine, parts.recorder.get())) return STATUS_OUTPUT_FAILED;
    return end.status;
}

// A signal that came before the program started: nothing has run, and the outputs' temporary
// files go with their owners.
int stopped_before_the_run(int sig) {
    print_message(std::string("stopped by signal ") + sigabbrev_np(sig));
    return 128 + sig;
}

// A one-line complaint about the input; nothing has run. (A signal that came meanwhile, and may
// have ended the SOFA reader, is what stopped the run.)
int bad_input(const std::string& message) {
    if (const int sig = quit_signal()) return stopped_before_the_run(sig);
    print_message(message);
    return STATUS_BAD_INPUT;
}

// Keys typed at a terminal while the program's output goes elsewhere (srnd -H > help.txt): the
// terminal would stay blank while the program waits for them.
void say_where_the_output_goes(const Options& o) {
    if (o.clock != emu::ClockMode::Real || o.console == ConsoleMode::Screen ||
        o.console == ConsoleMode::Window)
        return;
    if (isatty(STDIN_FILENO) != 1 || isatty(STDOUT_FILENO) == 1 || isatty(STDERR_FILENO) != 1) return;
    std::fputs(
        "srnd: the program writes to standard output, not to this terminal; it takes its keys from here "
        "(one for each page of -H, Esc to end the playback, Ctrl-] to quit)\n",
        stderr);
}

int run_checked(const Options& o) {
    // Before the first output is opened, so that a signal during a slow start (a large SOFA file)
    // ends the run at the next look and removes the temporary files, rather than killing it.
    install_signal_handlers();
    std::string error;
    RunInputs in;
    if (!read_inputs(o, in, error)) return bad_input(error);
    RunOutputs out;
    if (!open_outputs(o, out, error)) return bad_input(error);
    RunParts parts(o);
    if (!parts.console)
        return bad_input("--console=window: no window opens here (" + parts.console_error + ")");
    if (!assemble(o, in, out, parts, error)) return bad_input(error);
    if (const int sig = quit_signal()) return stopped_before_the_run(sig);
    say_where_the_output_goes(o);
    const RunEnd end = run_program(o, in, parts);
    return finish(parts, out, end);
}

}  // namespace

int report_exceptions(const std::function<int()>& body, std::FILE* messages) {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        print_message("out of memory", messages);
    } catch (const std::exception& e) {
        print_message(std::string("internal error: ") + e.what(), messages);
    } catch (...) {
        print_message("internal error", messages);
    }
    return STATUS_INTERNAL_ERROR;
}

int run(const Options& o) {
    return report_exceptions([&o] { return run_checked(o); });
}

}  // namespace host
