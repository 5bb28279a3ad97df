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
#include "host/audio/pacer.h"
#include "host/audio/setup.h"
#include "host/audio/line_in.h"
#include "host/console/console.h"
#include "host/console/screen.h"
#include "host/host_clock.h"
#include "host/joystick/setup.h"
#include "host/plot/plot_file.h"
#include "host/plot/recorder.h"
#include "host/script.h"
#include "host/console/terminal.h"
#include "host/trace_file.h"
#include "host/trace_tee.h"
#include "host/version.h"

namespace host {

namespace {

// A one-line complaint about the input; nothing has run.
int bad_input(const std::string& message) {
    std::fprintf(stderr, "srnd: %s\n", message.c_str());
    return STATUS_BAD_INPUT;
}

bool read_file(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream all;
    all << in.rdbuf();
    if (in.bad()) return false;
    text = all.str();
    return true;
}

std::string cannot_open(const char* what, const std::string& path) {
    return std::string("cannot open ") + what + " \"" + path + "\": " + std::strerror(errno);
}

struct FileCloser {
    void operator()(std::FILE* f) const {
        if (f) std::fclose(f);
    }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

}  // namespace

int run(const Options& o) {
    // Everything that can be wrong with the input is found before anything runs.
    Script script;
    if (!o.script_file.empty()) {
        std::string text, error;
        errno = 0;
        if (!read_file(o.script_file, text)) return bad_input(cannot_open("script", o.script_file));
        if (!parse_script(text, script, error))
            return bad_input("script \"" + o.script_file + "\", " + error);
        if (script.first_screen_line && o.screen_log_file.empty())
            return bad_input("script \"" + o.script_file + "\", line " +
                             std::to_string(script.first_screen_line) + ": screen needs --screen-log=FILE");
    }
    // A DOS program to run on the processor core instead of the host build.
    emu::ProgramImage exec_image;
    std::string exec_tail;
    if (!o.exec_file.empty()) {
        std::string bytes, error;
        errno = 0;
        if (!read_file(o.exec_file, bytes)) return bad_input(cannot_open("program", o.exec_file));
        if (!emu::parse_program(std::vector<uint8_t>(bytes.begin(), bytes.end()), exec_image, error))
            return bad_input("--exec: \"" + o.exec_file + "\": " + error);
        if (!emu::command_tail(o.program_args, exec_tail, error)) return bad_input(error);
    }
    FilePtr screen_log;
    if (!o.screen_log_file.empty()) {
        screen_log.reset(std::fopen(o.screen_log_file.c_str(), "w"));
        if (!screen_log) return bad_input(cannot_open("screen log", o.screen_log_file));
    }
    std::FILE* trace_out = nullptr;
    if (!o.trace_file.empty()) {
        trace_out = std::fopen(o.trace_file.c_str(), "w");
        if (!trace_out) return bad_input(cannot_open("trace", o.trace_file));
    }
    std::unique_ptr<TraceFile> trace = trace_out ? std::make_unique<TraceFile>(trace_out) : nullptr;
    PlotFile plot;
    std::string plot_error;
    if (!o.plot_file.empty() && !plot.open(o.plot_file, plot_error)) return bad_input(plot_error);
    std::string audio_error, audio_status;
    std::unique_ptr<AudioFanout> audio =
        make_audio_fanout(o.audio, o.clock == emu::ClockMode::Real, audio_error, stderr, &audio_status);
    if (!audio) return bad_input(audio_error);
    LineInFile line_in;
    if (!o.audio.line_in_file.empty() && !line_in.open(o.audio.line_in_file, audio_error))
        return bad_input(audio_error);

    emu::MachineSettings settings;
    settings.clock = o.clock;
    settings.timeout_ns = o.timeout_ns;
    settings.memory_kib = o.memory_kib;
    settings.cpu = o.cpu;
    settings.strict = o.strict;
    const bool real_time = o.clock == emu::ClockMode::Real;
    std::unique_ptr<Console> console = make_console(o.console, real_time);
    TraceTee traces;
    emu::Machine machine(settings);
    // The DAC's history is for tests and tools that look back at the frames; a run hands every
    // frame on as it comes and keeps none.
    emu::SoundSettings sound_settings = o.sound;
    sound_settings.card.dac_capacity_frames = 0;
    const emu::SoundHardware sound = emu::install_sound_hardware(machine, sound_settings);
    std::unique_ptr<AudioPacer> audio_pacer;
    if (sound.card) {
        sound.card->set_audio_out(audio.get());
        if (line_in.frames()) sound.card->analog().set_line_in(line_in.feed());
        if (AudioDevice* device = audio->device())
            audio_pacer = std::make_unique<AudioPacer>(machine, *sound.card, pacing_ns(device->period_ns()));
    }
    const JoystickSetup joystick = set_up_joystick(o.joystick, script_moves_joystick(script), machine, *console);
    if (!joystick.error.empty()) return bad_input(joystick.error);
    ActivityWatch activity(sound.card);
    auto* screen = dynamic_cast<ScreenConsole*>(console.get());
    audio->set_meter_shown(screen != nullptr);
    if (screen) {
        screen->set_meter([&audio](emu::Machine&) {
            const SpeakerMeter& meter = audio->meter();
            return ScreenConsole::Meter{audio->meter_rows(), meter.tones(), meter.compact_row(), meter.compact_tones()};
        });
        const bool joystick_live = joystick.source != nullptr || script_moves_joystick(script);
        screen->set_status([&activity, audio_status, joystick_live, real_time](emu::Machine& m) {
            HostLineState state;
            state.activity = activity.look(m);
            state.joystick_live = joystick_live;
            state.audio = audio_status;
            state.real_clock = real_time;
            return state;
        });
    }
    // The picture's recorder reads the trace's driver calls, takes the receiver's feeds and marks
    // the input from here on (the stick plugged in at rest above is not a move).
    std::unique_ptr<PlotRecorder> recorder;
    if (plot.is_open()) {
        recorder = std::make_unique<PlotRecorder>(machine, sound.driver ? sound.driver->entry(0) : pc::FarPtr{},
                                                  o.audio.decoder);
        audio->attach_feeds_sink(recorder.get());
    }
    traces.add(trace.get());
    traces.add(recorder.get());
    machine.trace = traces.sink();
    machine.set_clock_policy(make_host_clock(o.clock, *console, joystick.source.get()));
    ScriptPlayer player(machine, std::move(script), screen_log.get());
    // With a person at the keyboard more input may always come; otherwise only the script's.
    if (real_time)
        machine.input_may_come = [] { return true; };
    else
        // (A key already pressed but not yet taken by the BIOS counts too: the clock sees to that.)
        machine.input_may_come = [&player] { return player.input_to_come(); };

    // The program's command line, alive for the whole run.
    std::vector<std::string> args{"SRND.EXE"};
    args.insert(args.end(), o.program_args.begin(), o.program_args.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int argc = int(args.size());

    install_signal_handlers();
    int status = 0;
    std::string message;
    try {
        console->attach(machine);
        emu::SeamBinding bound(machine);
        emu::Machine::ProgramEnd end{};
        if (!o.exec_file.empty()) {
            end = emu::exec_program(machine, exec_image, exec_tail, emu::CpuTiming{o.instruction_ns});
        } else {
            app_load_image();
            end = machine.run_program([&] { app_main(argc, argv.data()); });
        }
        status = end.by_break ? STATUS_BREAK : end.status;
    } catch (const emu::RunTimeout& e) {
        status = STATUS_TIMEOUT;
        message = std::string("timeout: ") + e.what();
    } catch (const emu::MachineFault& e) {
        status = STATUS_FAULT;
        message = std::string("machine fault: ") + e.what();
    } catch (const emu::HostQuit& q) {
        status = q.status;
        if (const int sig = quit_signal())
            message = std::string("stopped by signal ") + sigabbrev_np(sig);
        else
            message = "stopped by the quit key (Ctrl-])";
    } catch (const std::exception& e) {
        status = STATUS_FAULT;
        message = std::string("internal error: ") + e.what();
    }
    if (trace) trace->finish();
    if (sound.card) sound.card->sync();  // the last of the sound, up to the end
    // However the run ended, its picture shows it up to the end.
    if (recorder && !plot.write(recorder->series(), plot_error)) std::fprintf(stderr, "srnd: %s\n", plot_error.c_str());
    console->finish(machine);
    if (!message.empty()) std::fprintf(stderr, "srnd: %s\n", message.c_str());
    if (!audio->finish(audio_error)) std::fprintf(stderr, "srnd: %s\n", audio_error.c_str());
    return status;
}

int srnd_main(int argc, char** argv) {
    const ParsedOptions parsed = parse_options(argc, argv, look_around());
    if (parsed.options.help) {
        std::fputs(usage_text().c_str(), stdout);
        return 0;
    }
    if (parsed.options.version) {
        std::fputs(version_text().c_str(), stdout);
        return 0;
    }
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "srnd: %s\n%s", parsed.error.c_str(), short_usage().c_str());
        return STATUS_BAD_INPUT;
    }
    if (parsed.options.audio.device_name == LIST_DEVICES) {
        std::string error;
        if (list_audio_devices(stdout, error)) return 0;
        std::fprintf(stderr, "srnd: no audio (%s)\n", error.c_str());
        return 1;
    }
    return run(parsed.options);
}

}  // namespace host
