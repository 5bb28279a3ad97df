#include "host/run.h"

#include <algorithm>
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
#include "host/console/screen.h"
#include "host/console/terminal.h"
#include "host/console/window.h"
#include "host/files/output_file.h"
#include "host/host_clock.h"
#include "host/joystick/setup.h"
#include "host/lazy/x86emu_library.h"
#include "host/plot/plot_file.h"
#include "host/plot/recorder.h"
#include "host/run_files.h"
#include "host/screenshots.h"
#include "host/script.h"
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

std::string cannot_open(const char* what, const std::string& path, const std::string& why) {
    return std::string("cannot open ") + what + " \"" + path + "\": " + why;
}
std::string cannot_open(const char* what, const std::string& path) {
    return cannot_open(what, path, std::strerror(errno));
}

// The outputs of a run that are not recordings, written as temporary files until the run is done.
struct TextOutputs {
    OutputFile screen_log, trace;
};

// Finishes every output and, only when all were written completely, puts them in place; on a
// failure none is, and each failure is one line on stderr.
bool put_outputs_in_place(TextOutputs& text, std::unique_ptr<TraceFile>& trace, AudioFanout& audio,
                          PlotFile& plot, const PlotRecorder* recorder) {
    bool ok = true;
    auto report = [&ok](const std::string& message) {
        std::fprintf(stderr, "srnd: %s\n", message.c_str());
        ok = false;
    };
    trace.reset();  // its last lines into the stream
    for (auto [file, what] : {std::pair{&text.screen_log, "screen log"}, std::pair{&text.trace, "trace"}}) {
        std::string why;
        if (file->is_open() && !file->finish(why))
            report(std::string("writing ") + what + " \"" + file->path() + "\": " + why);
    }
    std::string audio_error;
    if (!audio.finish(audio_error)) report(audio_error);
    // However the run ended, its picture shows it up to the end.
    std::string plot_error;
    if (recorder && !plot.write(recorder->series(), plot_error)) report(plot_error);
    if (!ok) return false;  // the destructors remove the temporary files
    for (auto [file, what] : {std::pair{&text.screen_log, "screen log"}, std::pair{&text.trace, "trace"}}) {
        std::string why;
        if (!file->path().empty() && !file->commit(why))
            report(std::string("writing ") + what + " \"" + file->path() + "\": " + why);
    }
    if (!audio.put_in_place(audio_error)) report(audio_error);
    if (recorder && !plot.put_in_place(plot_error)) report(plot_error);
    return ok;
}

int run_checked(const Options& o) {
    // Every input is read and every file checked before any output is opened: a refused run
    // leaves every file as it was.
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
        if (!load_x86emu(error)) return bad_input("--exec: " + error);
        errno = 0;
        if (!read_file(o.exec_file, bytes)) return bad_input(cannot_open("program", o.exec_file));
        if (!emu::parse_program(std::vector<uint8_t>(bytes.begin(), bytes.end()), exec_image, error))
            return bad_input("--exec: \"" + o.exec_file + "\": " + error);
        if (!emu::command_tail(o.program_args, exec_tail, error)) return bad_input(error);
    }
    std::string audio_error, audio_status;
    LineInFile line_in;
    if (!o.audio.line_in_file.empty() && !line_in.open(o.audio.line_in_file, audio_error))
        return bad_input(audio_error);
    std::vector<NamedFile> files = run_files(o);
    // The script's pictures are outputs too; one file named by several shots is taken again.
    for (const ScriptAction& a : script.actions)
        if (a.kind == ScriptAction::Kind::Shot &&
            std::none_of(files.begin(), files.end(),
                         [&a](const NamedFile& f) { return f.option == "shot" && f.path == a.file; }))
            files.push_back({"shot", a.file, NamedFile::Use::Output});
    if (const std::string clash = find_file_clash(files); !clash.empty()) return bad_input(clash);

    TextOutputs outputs;
    std::string why;
    if (!o.screen_log_file.empty() && !outputs.screen_log.open(o.screen_log_file, why))
        return bad_input(cannot_open("screen log", o.screen_log_file, why));
    if (!o.trace_file.empty() && !outputs.trace.open(o.trace_file, why))
        return bad_input(cannot_open("trace", o.trace_file, why));
    std::unique_ptr<TraceFile> trace =
        outputs.trace.is_open() ? std::make_unique<TraceFile>(outputs.trace.stream()) : nullptr;
    PlotFile plot;
    if (!o.plot_file.empty() && !plot.open(o.plot_file, why)) return bad_input(why);
    std::unique_ptr<AudioFanout> audio =
        make_audio_fanout(o.audio, o.clock == emu::ClockMode::Real, audio_error, stderr, &audio_status);
    if (!audio) return bad_input(audio_error);
    emu::MachineSettings settings;
    settings.clock = o.clock;
    settings.timeout_ns = o.timeout_ns;
    settings.memory_kib = o.memory_kib;
    settings.cpu = o.cpu;
    settings.strict = o.strict;
    const bool real_time = o.clock == emu::ClockMode::Real;
    std::string console_error;
    std::unique_ptr<Console> console =
        make_console(o.console, real_time, o.console_without_window, &console_error);
    if (!console) return bad_input("--console=window: no window opens here (" + console_error + ")");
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
            audio_pacer = std::make_unique<AudioPacer>(
                machine, *sound.card, device->period_ns(),
                [device](emu::TimeNs at_least_ns) { return device->next_pull_in_ns(at_least_ns); });
    }
    const JoystickSetup joystick =
        set_up_joystick(o.joystick, script_moves_joystick(script), machine, *console);
    if (!joystick.error.empty()) return bad_input(joystick.error);
    ActivityWatch activity(sound.card);
    auto* screen = dynamic_cast<ScreenConsole*>(console.get());
    auto* window = dynamic_cast<WindowConsole*>(console.get());
    const bool joystick_live = joystick.source != nullptr || script_moves_joystick(script);
    auto host_line_state = [&activity, audio_status, joystick_live, real_time](emu::Machine& m) {
        HostLineState state;
        state.activity = activity.look(m);
        state.joystick_live = joystick_live;
        state.audio = audio_status;
        state.real_clock = real_time;
        state.keys_read = real_time;  // (a console that reads none says so)
        return state;
    };
    const WindowView window_view{[&audio](emu::Machine&) { return audio->meter_picture(); }, host_line_state};
    Screenshots screenshots(window_view);
    if (!o.screenshot_file.empty() && !screenshots.open_final(o.screenshot_file, why))
        return bad_input(cannot_open("screenshot", o.screenshot_file, why));
    if (window) window->set_view(window_view);
    audio->set_meter_shown(screen != nullptr || window != nullptr || !o.screenshot_file.empty() ||
                           script.first_shot_line != 0);
    if (screen) {
        screen->set_meter([&audio](emu::Machine&, bool compact) {
            const SpeakerMeter& meter = audio->meter();
            if (compact) return ScreenConsole::Meter{{}, {}, meter.compact_row(), meter.compact_tones()};
            return ScreenConsole::Meter{audio->meter_rows(), meter.tones(), {}, {}};
        });
        screen->set_status(host_line_state);
    }
    // The picture's recorder reads the trace's driver calls, takes the receiver's feeds and marks
    // the input from here on (the stick plugged in at rest above is not a move).
    std::unique_ptr<PlotRecorder> recorder;
    if (plot.is_open()) {
        recorder = std::make_unique<PlotRecorder>(
            machine, sound.driver ? sound.driver->entry(0) : pc::FarPtr{}, o.audio.decoder);
        audio->attach_feeds_sink(recorder.get());
    }
    // When nothing on the machine's thread reads the receiver while the run goes on, the receiver
    // and the files are made on a thread of their own (host/audio/fanout.h).
    audio->run_on_worker();
    traces.add(trace.get());
    traces.add(recorder.get());
    machine.trace = traces.sink();
    // An audio device plays the card's output as the wall clock goes, so machine time never runs
    // ahead of it; the host wakes for the pacer's steps only, and the events between two steps are
    // handled in the second one's wake. Without a device the machine may run ahead: the screen
    // console by one refresh (what it draws then still moves at its own rate, and the machine's
    // events are handled in the wake-ups that draw it), the text consoles by a tenth of a second.
    const emu::TimeNs ahead_ns = audio->device()    ? 0
                                 : screen || window ? Console::REFRESH_NS
                                                    : emu::RealClock::RUN_AHEAD_NS;
    std::function<emu::TimeNs()> next_step;
    if (audio_pacer) next_step = [pacer = audio_pacer.get()] { return pacer->next_step(); };
    machine.set_clock_policy(
        make_host_clock(o.clock, *console, joystick.source.get(), ahead_ns, std::move(next_step)));
    ScriptPlayer player(machine, std::move(script),
                        outputs.screen_log.is_open() ? outputs.screen_log.stream() : nullptr);
    player.on_shot = [&screenshots, &machine](const std::string& file) { screenshots.take(machine, file); };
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
    bool broke_down = false;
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
    } catch (const std::bad_alloc&) {
        broke_down = true;
        message = "out of memory";
    } catch (const std::exception& e) {
        broke_down = true;
        message = std::string("internal error: ") + e.what();
    }
    machine.trace = nullptr;
    if (sound.card) sound.card->sync();  // the last of the sound, up to the end
    console->finish(machine);
    std::string picture_error;
    if (!broke_down && !screenshots.finish(machine, picture_error))
        picture_error = "screenshot \"" + o.screenshot_file + "\": " + picture_error;
    if (picture_error.empty()) picture_error = screenshots.error();
    if (!message.empty()) std::fprintf(stderr, "srnd: %s\n", message.c_str());
    // A run that broke down leaves every file as it was (the temporary files go with their owners).
    if (broke_down) return STATUS_INTERNAL_ERROR;
    if (!put_outputs_in_place(outputs, trace, *audio, plot, recorder.get())) return STATUS_OUTPUT_FAILED;
    if (!picture_error.empty()) {
        std::fprintf(stderr, "srnd: %s\n", picture_error.c_str());
        return STATUS_OUTPUT_FAILED;
    }
    return status;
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

int srnd_main(int argc, char** argv) {
    return report_exceptions([argc, argv] {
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
        return run_checked(parsed.options);
    });
}

}  // namespace host
