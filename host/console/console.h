// How the program's console meets the host: the screen console draws the emulated 80x25 screen in
// the terminal; the text consoles write what the program writes. Each one, when asked to read keys
// (real time), turns what is typed at the terminal into BIOS keys.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "emu/clock.h"
#include "emu/machine.h"
#include "host/console/host_line.h"
#include "render/meter_picture.h"

namespace host {

// Auto is the choice of the options (host/options.h), made before a console is.
enum class ConsoleMode { Auto, Window, Screen, Text, Cp437 };

// What the console tells about the mouse, in character cells of the emulated screen.
class MouseListener {
  public:
    virtual ~MouseListener() = default;
    virtual void mouse_moved(int col, int row) = 0;
    virtual void mouse_button(bool down) = 0;
};

// The speaker meter as a console draws it at each refresh: its diagram rows or, when `compact` is
// asked for, its one line, each with a colour hint per column (see SpeakerMeter::tones()). Only the
// form asked for need be filled in.
struct MeterView {
    std::vector<std::string> rows, tones;
    std::string compact, compact_tones;
};
using MeterSource = std::function<MeterView(emu::Machine&, bool compact)>;
// What the host line tells; the console adds what only it knows (the window, the keys typed).
using StatusSource = std::function<HostLineState(emu::Machine&)>;

// The meter as a picture shows it (render/meter_picture.h), for the window and its pictures.
using MeterPictureSource = std::function<render::MeterPicture(emu::Machine&)>;

// What a run offers a console beside the program's own output. A console that shows none of it
// ignores it.
struct RunView {
    MeterSource meter;
    StatusSource status;
    MeterPictureSource picture;
};

class Console {
  public:
    virtual ~Console() = default;
    // Connects to the machine and takes over the terminal, just before the run.
    virtual void attach(emu::Machine& m) = 0;
    // Real time: waits up to `max_wait_ns` for host input and presses what came into the machine;
    // keeps the view current. Throws emu::HostQuit when the quit key is typed.
    virtual void pump(emu::Machine& m, emu::TimeNs max_wait_ns) = 0;
    // Called often during the run; keeps the view current, at most every REFRESH_NS of wall time.
    virtual void refresh(emu::Machine& m) = 0;
    // The run is over: the last view, the terminal given back. Safe to call more than once.
    virtual void finish(emu::Machine& m) = 0;
    // Reports the mouse over the screen to `listener` from attach() on; false where the console
    // cannot (it shows no screen).
    virtual bool follow_mouse(MouseListener* /*listener*/) { return false; }
    // Whether it draws the speaker meter: the run then keeps the receiver on the machine's thread.
    virtual bool shows_meter() const { return false; }
    // Where the meter and the host line come from; called before attach().
    virtual void show_run(RunView /*view*/) {}  // NOLINT(performance-unnecessary-value-param): a sink
    // How far machine time may run ahead of the wall clock when no audio device paces it: what is
    // shown then still moves at the console's own rate, and the machine's events are handled in the
    // wake-ups that show it. A text console only writes, so a tenth of a second.
    virtual emu::TimeNs run_ahead_ns() const { return emu::RealClock::RUN_AHEAD_NS; }

    static constexpr emu::TimeNs REFRESH_NS = 20'000'000;
};

// `read_keys`: the host keyboard feeds the machine (real time); otherwise the terminal's input is
// left alone, so runs in virtual time depend on the script only. A window that cannot open gives
// the console of `without_window` instead, or (Window) null with why in `error`.
std::unique_ptr<Console> make_console(ConsoleMode mode, bool read_keys,
                                      ConsoleMode without_window = ConsoleMode::Window,
                                      std::string* error = nullptr);

// The exit status for the quit key (Ctrl-]): the status of a run stopped by an interrupt.
constexpr int QUIT_KEY_STATUS = 130;

}  // namespace host
