// How the program's console meets the host: the screen console draws the emulated 80x25 screen in
// the terminal; the text consoles write what the program writes. Each one, when asked to read keys
// (real time), turns what is typed at the terminal into BIOS keys.
#pragma once

#include <memory>
#include <string>

#include "emu/machine.h"

namespace host {

enum class ConsoleMode { Window, Screen, Text, Cp437 };

// What the console tells about the mouse, in character cells of the emulated screen.
class MouseListener {
  public:
    virtual ~MouseListener() = default;
    virtual void mouse_moved(int col, int row) = 0;
    virtual void mouse_button(bool down) = 0;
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
