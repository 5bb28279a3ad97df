/*
 * Builds one run of the demo and drives it from the program's arguments to an exit status. run()
 * calls assemble() first, which opens the files, wires machine, card, audio and console together,
 * and picks the clock and input for a live or a scripted run. The program then runs inside one try
 * block whose handlers turn each way of stopping into a status and a message. After that the trace
 * is cut, the card synced and the files finished, in that order. LatencyWatch links three of the
 * parts: the console tells it of keys, the machine's trace of calls, and the audio of coming
 * writes.
 */
#include "web/page_run.h"

#include <cstdio>
#include <sstream>

#include "app/settings.h"
#include "emu/program_runtime.h"
#include "host/host_clock.h"
#include "host/joystick/joystick.h"
#include "host/joystick/mouse.h"
#include "host/plot/plot_file.h"
#include "host/run.h"
#include "web/page_bridge.h"

namespace web {

namespace {

// Used for the machine itself and again for its clock policy in assemble(), so both follow the
// same clock mode.
emu::MachineSettings machine_settings(bool live) {
    emu::MachineSettings s;
    s.clock = live ? emu::ClockMode::Real : emu::ClockMode::Virtual;
    return s;
}

emu::SoundSettings sound_settings() {
    // As a native run's: every frame handed on as it comes, none kept by the card.
    emu::SoundSettings s;
    s.card.dac_capacity_frames = 0;
    return s;
}

// How far apart the page's worklet is handed its frames: the native device's period at its rate.
constexpr emu::TimeNs PERIOD_NS = emu::TimeNs(512) * 1'000'000'000 / 48000;

}  // namespace

// Splits at any whitespace, so an empty or blank line gives no arguments and succeeds. On a
// refusal, args keeps the words before the refused one: "a --b c" returns false with only "a" in
// it.
bool page_program_args(const std::string& line, std::vector<std::string>& args, std::string& error) {
    args.clear();
    std::istringstream words(line);
    for (std::string word; words >> word;) {
        // Only the start of a word counts: "--" alone is refused, while "-x" and "a--b" pass.
        if (word.rfind("--", 0) == 0) {
            error = "the page takes the program's arguments only, not the host option \"" + word + "\"";
            return false;
        }
        args.push_back(word);
    }
    return true;
}

// From a key to the sound: the first call of the driver's mixer-level entry after a key is the
// program's answer to it; the output frame that first carries the new level is told to the page,
// which measures when its worklet plays that frame.
class PageRun::LatencyWatch final : public emu::TraceSink {
  public:
    LatencyWatch(emu::Machine& m, pc::FarPtr mixer_entry) : m_(m), mixer_entry_(mixer_entry) {}
    // A flag, not a count: several keys before the next mixer call are answered together by that
    // one call.
    void key_pressed() { waiting_for_call_ = true; }
    void far_call(emu::TimeNs t, pc::FarPtr target, const pc::Regs&) override {
        // Segment and offset must both match, so the same address reached through another segment
        // would not count.
        if (waiting_for_call_ && target.seg == mixer_entry_.seg && target.off == mixer_entry_.off) {
            waiting_for_call_ = false;
            change_at_ns_ = t;
        }
    }
    // Before each write of `frames` at `rate_hz` ending now, `played` frames out so far.
    void frames_coming(size_t frames, uint32_t rate_hz, uint64_t played) {
        // With no change pending there is nothing to place. A change later than the end of this
        // write stays pending for a later one.
        if (change_at_ns_ < 0 || m_.now() < change_at_ns_) return;
        // Counts back from the write's end. At 48000 Hz a change 4 ms ago lies 192 frames before
        // the end, so in a write of 512 it falls at frame 320; with 10000 played, frame 10320 is
        // noted. A change older than the whole write is clamped to its first frame.
        const double before_end = double(m_.now() - change_at_ns_) * rate_hz / 1e9;
        const double into = std::max(0.0, double(frames) - before_end);
        note_heard_change(played + uint64_t(into));
        change_at_ns_ = -1;
    }
    void port_in(emu::TimeNs, uint16_t, uint8_t) override {}
    void port_out(emu::TimeNs, uint16_t, uint8_t) override {}
    void soft_int(emu::TimeNs, uint8_t, const pc::Regs&) override {}
    void irq(emu::TimeNs, int) override {}
    void vector(emu::TimeNs, uint8_t, pc::FarPtr) override {}
    void exit(emu::TimeNs, int) override {}

  private:
    emu::Machine& m_;
    pc::FarPtr mixer_entry_;
    bool waiting_for_call_ = false;
    emu::TimeNs change_at_ns_ = -1;
};

// The members are initialised in their declared order: settings_ must come before machine_, and
// machine_ before sound_, which is installed into it. The parameter has been moved from by then,
// so settings_ is read instead.
PageRun::PageRun(PageRunSettings settings)
    : settings_(std::move(settings)),
      machine_(machine_settings(settings_.live)),
      sound_(emu::install_sound_hardware(machine_, sound_settings())),
      audio_(settings_.decoder) {}

PageRun::~PageRun() {
    // The sinks are declared after machine_ and so are destroyed before it; the machine must not
    // keep a pointer to them.
    machine_.trace = nullptr;
    // Still open here if assemble() failed after opening it, since run() then returns before its
    // own close.
    if (screen_log_) std::fclose(screen_log_);
}

void PageRun::hear(host::ListenMode mode, unsigned channels, uint32_t rate_hz) {
    console_.at_next_turn([this, mode, channels, rate_hz] {
        // The status line reads this setting each time it is drawn, so it follows the new rate.
        settings_.audio_rate_hz = rate_hz;
        audio_.hear(mode, channels, rate_hz, hrtf_);
    });
}

// Stops at the first failure with the reason in error, leaving what was built so far to the
// destructor.
bool PageRun::assemble(std::string& error) {
    host::Script script;
    if (!settings_.live && !host::parse_script(settings_.script, script, error)) {
        error = "script, " + error;
        return false;
    }
    if (!settings_.screen_log.empty()) {
        screen_log_ = std::fopen(settings_.screen_log.c_str(), "w");
        if (!screen_log_) {
            error = "cannot open the screen log \"" + settings_.screen_log + "\"";
            return false;
        }
    }
    if (!settings_.hrtf_path.empty()) {
        hrtf_ = std::make_shared<host::Hrtf>();
        if (!hrtf_->load(settings_.hrtf_path, error)) return false;
    }
    // A scripted run passes rate 0 whatever the settings say.
    audio_.hear(settings_.listen, settings_.audio_channels, settings_.live ? settings_.audio_rate_hz : 0,
                hrtf_);
    std::unique_ptr<host::WavWriter> card_wav, speakers_wav;
    if (!settings_.card_wav.empty()) {
        card_wav = std::make_unique<host::WavWriter>();
        if (!card_wav->open(settings_.card_wav, 2, error)) return false;
    }
    if (!settings_.speakers_wav.empty()) {
        speakers_wav = std::make_unique<host::WavWriter>();
        if (!speakers_wav->open(settings_.speakers_wav, host::SPEAKER_COUNT, error)) return false;
    }
    // A recording that was not asked for is handed over as null.
    audio_.record(std::move(card_wav), std::move(speakers_wav));
    if (settings_.live) audio_.keep_card_frames();

    emu::TonaluxCard* card = sound_.card;
    if (card) card->set_audio_out(&audio_);
    recorder_ = std::make_unique<host::PlotRecorder>(machine_, sound_.mixer_level_entry, settings_.decoder);
    audio_.attach_feeds_sink(recorder_.get());
    latency_ = std::make_unique<LatencyWatch>(machine_, sound_.mixer_level_entry);
    // frames_played() is read before the write, so it does not yet include these frames.
    audio_.before_write = [this](size_t frames, uint32_t rate_hz) {
        latency_->frames_coming(frames, rate_hz, audio_.frames_played());
    };
    console_.on_key = [this] { latency_->key_pressed(); };
    traces_.add(recorder_.get());
    traces_.add(latency_.get());
    machine_.trace = traces_.sink();

    activity_ = std::make_unique<host::ActivityWatch>(card);
    host::RunView view;
    view.status = [this](emu::Machine& m) {
        host::HostLineState state;
        state.activity = activity_->look(m);
        state.joystick_live = settings_.live;
        state.real_clock = settings_.live;
        state.keys_read = settings_.live;
        state.audio = settings_.audio_rate_hz ? "audio: " + std::to_string(settings_.audio_rate_hz) +
                                                    " Hz, " + host::listening_label(audio_.listening())
                                              : "no audio yet: click the page";
        return state;
    };
    view.picture = [this](emu::Machine&) { return audio_.meter_picture(); };
    console_.show_run(std::move(view));

    std::function<emu::TimeNs()> next_step;
    if (settings_.live) {
        auto mouse = std::make_unique<host::MouseJoystick>(machine_);
        // The console gets a bare pointer; mouse_ keeps the object alive, and moving the
        // unique_ptr does not change its address.
        console_.follow_mouse(mouse.get());
        mouse_ = std::move(mouse);
        // Paced from the start, so that the sound, once the page's audio runs, needs no other clock.
        if (card) {
            // The period is 10,666,666 ns, whatever rate the page's audio has.
            pacer_ = std::make_unique<host::AudioPacer>(machine_, *card, PERIOD_NS);
            next_step = [pacer = pacer_.get()] { return pacer->next_step(); };
        }
    }
    // Decided after the pacer is made: a paced run gets no run-ahead, any other takes the
    // console's.
    const emu::TimeNs ahead_ns = pacer_ ? 0 : console_.run_ahead_ns();
    machine_.set_clock_policy(host::make_host_clock(machine_settings(settings_.live).clock, console_, nullptr,
                                                    ahead_ns, std::move(next_step)));
    // A script that moves the stick has it plugged in at rest from the start, as natively.
    if (host::script_moves_joystick(script)) host::set_joystick(machine_, host::centred_joystick());
    // Takes the script over, so the joystick check above has to come first.
    player_ = std::make_unique<host::ScriptPlayer>(machine_, std::move(script), screen_log_);
    if (settings_.live)
        machine_.input_may_come = [] { return true; };
    else
        machine_.input_may_come = [player = player_.get()] { return player->input_to_come(); };
    return true;
}

// Every failure of assemble() ends as STATUS_BAD_INPUT, an output file that cannot be opened
// included.
int PageRun::run() {
    std::string error;
    if (!assemble(error)) {
        message_ = error;
        return host::STATUS_BAD_INPUT;
    }
    int status = 0;
    std::vector<std::string> args{"SRND.EXE"};
    args.insert(args.end(), settings_.program_args.begin(), settings_.program_args.end());
    std::vector<char*> argv;
    // argv points into the strings of args, which must not change from here on. Two program
    // arguments give argc 3 and four entries, the last null.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    try {
        console_.attach(machine_);
        // Lives until the try block is left, so it covers both the image load and the program, and
        // is gone before a handler runs.
        emu::SeamBinding bound(machine_);
        app_load_image();
        const emu::Machine::ProgramEnd ended =
            machine_.run_program([&] { app_main(int(args.size()), argv.data()); });
        status = ended.by_break ? host::STATUS_BREAK : ended.status;
    } catch (const emu::RunTimeout& e) {
        status = host::STATUS_TIMEOUT;
        message_ = std::string("timeout: ") + e.what();
    } catch (const emu::MachineFault& e) {
        status = host::STATUS_FAULT;
        message_ = std::string("machine fault: ") + e.what();
    } catch (const emu::HostQuit& q) {
        status = q.status;
        message_ = "stopped by the page";
    } catch (const std::exception& e) {
        status = host::STATUS_INTERNAL_ERROR;
        message_ = std::string("internal error: ") + e.what();
    }
    machine_.trace = nullptr;
    // Synced before the recordings are finished, so that sound it still hands on can reach them.
    if (sound_.card) sound_.card->sync();
    console_.finish(machine_);
    if (screen_log_) {
        std::fclose(screen_log_);
        screen_log_ = nullptr;
    }
    // A failed recording replaces the status and message of the run, even those of a timeout or
    // fault.
    if (!audio_.finish_recordings(error)) {
        message_ = error;
        return host::STATUS_OUTPUT_FAILED;
    }
    return status;
}

// The steps run in order and stop at the first failure, so a partly written plot is not put in
// place. recorder_ is made in assemble(), so a run must have got that far.
bool PageRun::write_plot(const std::string& path, std::string& error) {
    host::PlotFile plot;
    return plot.open(path, error) && plot.write(recorder_->series(), error) && plot.put_in_place(error);
}

}  // namespace web
