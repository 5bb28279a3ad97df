// A run of the demo in the page, from the program's arguments to its exit status: the machine and
// its sound hardware as the native build assembles them, the page as its console, and either
// - live: machine time follows the page's clock (emu::RealClock through host::make_host_clock),
//   paced by what is heard (host::AudioPacer), the page's keys, mouse and gamepad as input; or
// - scripted: virtual time and a script (host/script.h), the card's and the speakers' WAV files
//   written as the native build's --wav and --speakers-wav, the screen log as its --screen-log.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "emu/sound_setup.h"
#include "host/activity.h"
#include "host/audio/pacer.h"
#include "host/joystick/joystick.h"
#include "host/plot/recorder.h"
#include "host/script_player.h"
#include "host/trace_tee.h"
#include "web/page_audio.h"
#include "web/page_console.h"

namespace web {

struct PageRunSettings {
    std::vector<std::string> program_args;
    bool live = true;
    std::string script;  // scripted: the script's text
    host::ListenMode listen = host::ListenMode::Headphones;
    host::DecoderMode decoder = host::DecoderMode::Active;
    uint32_t audio_rate_hz = 0;  // live: the page's audio rate (0: silent)
    unsigned audio_channels = 2;
    std::string hrtf_path;
    // Scripted: where the recordings and the screen log go (empty: none).
    std::string card_wav, speakers_wav, screen_log;
};

// The words of an address's ?args= (blanks between them); false with why for a host option, which
// the page does not take.
bool page_program_args(const std::string& line, std::vector<std::string>& args, std::string& error);

class PageRun {
  public:
    explicit PageRun(PageRunSettings settings);
    ~PageRun();
    // Runs the program to its end; the exit status (as the native build's), with a message for
    // anything but the program's own end in message().
    int run();
    const std::string& message() const { return message_; }

    PageConsole& console() { return console_; }
    PageAudio& audio() { return audio_; }
    emu::Machine& machine() { return machine_; }
    // Another listening, at the page's audio rate `rate_hz` (0: silent), from the machine's next
    // turn on (live).
    void hear(host::ListenMode mode, unsigned channels, uint32_t rate_hz);
    // The plot of the run so far as SVG at `path`; false with why.
    bool write_plot(const std::string& path, std::string& error);

  private:
    class LatencyWatch;
    bool assemble(std::string& error);

    PageRunSettings settings_;
    std::string message_;
    PageConsole console_;
    emu::Machine machine_;
    emu::SoundHardware sound_;
    PageAudio audio_;
    std::shared_ptr<host::Hrtf> hrtf_;
    host::TraceTee traces_;
    std::unique_ptr<host::PlotRecorder> recorder_;
    std::unique_ptr<LatencyWatch> latency_;
    std::unique_ptr<host::JoystickSource> mouse_;
    std::unique_ptr<host::AudioPacer> pacer_;
    std::unique_ptr<host::ActivityWatch> activity_;
    std::unique_ptr<host::ScriptPlayer> player_;
    std::FILE* screen_log_ = nullptr;
};

}  // namespace web
