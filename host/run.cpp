#include "host/run.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "app/settings.h"
#include "emu/cpu/exec.h"
#include "emu/dos/dos.h"
#include "emu/keyboard.h"
#include "emu/program_runtime.h"
#include "host/activity.h"
#include "host/audio/line_in.h"
#include "host/audio/pacer.h"
#include "host/audio/setup.h"
#include "host/console/console.h"
#include "host/console/terminal.h"
#include "host/files/output_file.h"
#include "host/host_clock.h"
#include "host/joystick/setup.h"
#include "host/plot/plot_file.h"
#include "host/plot/recorder.h"
#include "host/run_files.h"
#include "host/script_player.h"
#include "host/trace_file.h"
#include "host/trace_tee.h"
#include "lazy/x86emu_library.h"

namespace host {

namespace {

// A run goes through five phases: it reads every input, opens every output, assembles the machine
// with everything attached to it, runs the program, and finishes (the outputs put in place). The
// first three refuse with a message and change no file; each phase's data is a struct of its own,
// declared in the order in which their parts may be destroyed.

// What the run reads before any output is opened, so that a refused run leaves every file as it was.
struct RunInputs {
    Script script;
    emu::ProgramImage exec_image;  // --exec: the DOS program to run on the processor core
    std::string exec_tail;         // its command tail
    LineInFile line_in;
};

// The outputs, written as temporary files until the run is done.
struct RunOutputs {
    OutputFile screen_log, trace;
    std::unique_ptr<TraceFile> trace_lines;  // writes into `trace`
    PlotFile plot;
    std::unique_ptr<AudioFanout> audio;
    std::string audio_status;  // the device in use or why there is none, for the host line
};

emu::MachineSettings machine_settings(const Options& o) {
    emu::MachineSettings s;
    s.clock = o.clock;
    s.timeout_ns = o.timeout_ns;
    s.memory_kib = o.memory_kib;
    s.cpu = o.cpu;
    s.strict = o.strict;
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
        : console(make_console(o.console, o.clock == emu::ClockMode::Real)),
          machine(machine_settings(o)),
          sound(emu::install_sound_hardware(machine, sound_settings(o))) {}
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

bool read_file(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream all;
    all << in.rdbuf();
    if (in.bad()) return false;
    text = all.str();
    return true;
}

std::string cannot_open(const char* what, const std::string& path, const std::string& why) {
    return std::string("cannot open ") + what + " \"" + path + "\": " + why;
}
std::string cannot_open(const char* what, const std::string& path) {
    return cannot_open(what, path, std::strerror(errno));
}

bool read_script(const Options& o, Script& script, std::string& error) {
    std::string text;
    errno = 0;
    if (!read_file(o.script_file, text)) {
        error = cannot_open("script", o.script_file);
        return false;
    }
    if (!parse_script(text, script, error)) {
        error = "script \"" + o.script_file + "\", " + error;
        return false;
    }
    if (script.first_screen_line && o.screen_log_file.empty()) {
        error = "script \"" + o.script_file + "\", line " + std::to_string(script.first_screen_line) +
                ": screen needs --screen-log=FILE";
        return false;
    }
    return true;
}

bool read_exec_program(const Options& o, RunInputs& in, std::string& error) {
    std::string bytes;
    if (!load_x86emu(error)) {
        error = "--exec: " + error;
        return false;
    }
    errno = 0;
    if (!read_file(o.exec_file, bytes)) {
        error = cannot_open("program", o.exec_file);
        return false;
    }
    if (!emu::parse_program(std::vector<uint8_t>(bytes.begin(), bytes.end()), in.exec_image, error)) {
        error = "--exec: \"" + o.exec_file + "\": " + error;
        return false;
    }
    return emu::command_tail(o.program_args, in.exec_tail, error);
}

// Every input is read and every file checked before any output is opened.
bool read_inputs(const Options& o, RunInputs& in, std::string& error) {
    if (!o.script_file.empty() && !read_script(o, in.script, error)) return false;
    if (!o.exec_file.empty() && !read_exec_program(o, in, error)) return false;
    if (!o.audio.line_in_file.empty() && !in.line_in.open(o.audio.line_in_file, error)) return false;
    return check_files_apart(run_files(o), error);
}

bool open_outputs(const Options& o, RunOutputs& out, std::string& error) {
    std::string why;
    if (!o.screen_log_file.empty() && !out.screen_log.open(o.screen_log_file, why)) {
        error = cannot_open("screen log", o.screen_log_file, why);
        return false;
    }
    if (!o.trace_file.empty() && !out.trace.open(o.trace_file, why)) {
        error = cannot_open("trace", o.trace_file, why);
        return false;
    }
    if (out.trace.is_open()) out.trace_lines = std::make_unique<TraceFile>(out.trace.stream());
    if (!o.plot_file.empty() && !out.plot.open(o.plot_file, error)) return false;
    out.audio = make_audio_fanout(o.audio, o.clock == emu::ClockMode::Real, error, stderr, &out.audio_status);
    return out.audio != nullptr;
}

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
void show_run_on_console(const Options& o, bool joystick_live, RunOutputs& out, RunParts& parts) {
    AudioFanout& audio = *out.audio;
    audio.set_meter_shown(parts.console->shows_meter());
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
        state.host_behind = real_clock && !m.clock_keeping_up();
        return state;
    };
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
    show_run_on_console(o, parts.joystick.source != nullptr || script_moves, out, parts);
    // The picture's recorder reads the trace's driver calls, takes the receiver's feeds and marks
    // the input from here on (the stick plugged in at rest above is not a move).
    if (out.plot.is_open()) {
        parts.recorder = std::make_unique<PlotRecorder>(
            parts.machine, parts.sound.driver ? parts.sound.driver->entry(0) : pc::FarPtr{}, o.audio.decoder);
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
    // With a person at the keyboard more input may always come; otherwise only the script's.
    if (o.clock == emu::ClockMode::Real)
        parts.machine.input_may_come = [] { return true; };
    else
        // (A key already pressed but not yet taken by the BIOS counts too: the clock sees to that.)
        parts.machine.input_may_come = [player = parts.player.get()] { return player->input_to_come(); };
    return true;
}

emu::Machine::ProgramEnd run_built_in_program(const Options& o, emu::Machine& machine) {
    // The program's command line, alive for the whole run.
    std::vector<std::string> args{"SRND.EXE"};
    args.insert(args.end(), o.program_args.begin(), o.program_args.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    app_load_image();
    return machine.run_program([&] { app_main(int(args.size()), argv.data()); });
}

RunEnd run_program(const Options& o, const RunInputs& in, RunParts& parts) {
    install_signal_handlers();
    RunEnd end;
    try {
        parts.console->attach(parts.machine);
        emu::SeamBinding bound(parts.machine);
        const emu::Machine::ProgramEnd ended =
            o.exec_file.empty() ? run_built_in_program(o, parts.machine)
                                : emu::exec_program(parts.machine, in.exec_image, in.exec_tail,
                                                    emu::CpuTiming{o.instruction_ns});
        end.status = ended.by_break ? STATUS_BREAK : ended.status;
    } catch (const emu::RunTimeout& e) {
        end.status = STATUS_TIMEOUT;
        end.message = std::string("timeout: ") + e.what();
    } catch (const emu::MachineFault& e) {
        end.status = STATUS_FAULT;
        end.message = std::string("machine fault: ") + e.what();
    } catch (const emu::HostQuit& q) {
        end.status = q.status;
        if (const int sig = quit_signal())
            end.message = std::string("stopped by signal ") + sigabbrev_np(sig);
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

// Finishes every output and, only when all were written completely, puts them in place; on a
// failure none is, and each failure is one line on stderr.
bool put_outputs_in_place(RunOutputs& out, const PlotRecorder* recorder) {
    bool ok = true;
    auto report = [&ok](const std::string& message) {
        std::fprintf(stderr, "srnd: %s\n", message.c_str());
        ok = false;
    };
    out.trace_lines.reset();  // its last lines into the stream
    const std::pair<OutputFile*, const char*> text_outputs[] = {{&out.screen_log, "screen log"},
                                                                {&out.trace, "trace"}};
    for (auto [file, what] : text_outputs) {
        std::string why;
        if (file->is_open() && !file->finish(why))
            report(std::string("writing ") + what + " \"" + file->path() + "\": " + why);
    }
    std::string audio_error;
    if (!out.audio->finish(audio_error)) report(audio_error);
    // However the run ended, its picture shows it up to the end.
    std::string plot_error;
    if (recorder && !out.plot.write(recorder->series(), plot_error)) report(plot_error);
    if (!ok) return false;  // the destructors remove the temporary files
    for (auto [file, what] : text_outputs) {
        std::string why;
        if (!file->path().empty() && !file->commit(why))
            report(std::string("writing ") + what + " \"" + file->path() + "\": " + why);
    }
    if (!out.audio->put_in_place(audio_error)) report(audio_error);
    if (recorder && !out.plot.put_in_place(plot_error)) report(plot_error);
    return ok;
}

int finish(RunParts& parts, RunOutputs& out, const RunEnd& end) {
    parts.machine.trace = nullptr;
    if (parts.sound.card) parts.sound.card->sync();  // the last of the sound, up to the end
    parts.console->finish(parts.machine);
    if (!end.message.empty()) std::fprintf(stderr, "srnd: %s\n", end.message.c_str());
    // A run that broke down leaves every file as it was (the temporary files go with their owners).
    if (end.broke_down) return STATUS_INTERNAL_ERROR;
    if (!put_outputs_in_place(out, parts.recorder.get())) return STATUS_OUTPUT_FAILED;
    return end.status;
}

// A one-line complaint about the input; nothing has run.
int bad_input(const std::string& message) {
    std::fprintf(stderr, "srnd: %s\n", message.c_str());
    return STATUS_BAD_INPUT;
}

int run_checked(const Options& o) {
    std::string error;
    RunInputs in;
    if (!read_inputs(o, in, error)) return bad_input(error);
    RunOutputs out;
    if (!open_outputs(o, out, error)) return bad_input(error);
    RunParts parts(o);
    if (!assemble(o, in, out, parts, error)) return bad_input(error);
    const RunEnd end = run_program(o, in, parts);
    return finish(parts, out, end);
}

}  // namespace

int report_exceptions(const std::function<int()>& body, std::FILE* messages) {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        std::fputs("srnd: out of memory\n", messages);
    } catch (const std::exception& e) {
        std::fprintf(messages, "srnd: internal error: %s\n", e.what());
    } catch (...) {
        std::fputs("srnd: internal error\n", messages);
    }
    return STATUS_INTERNAL_ERROR;
}

int run(const Options& o) {
    return report_exceptions([&o] { return run_checked(o); });
}

}  // namespace host
