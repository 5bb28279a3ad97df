// The window console: the emulated 80x25 text screen as a VGA shows it (render/), with the speaker
// meter beside it as a picture, in a window of its own through SDL2. The picture is scaled by the
// largest whole number that fits the window and centred on black; the window can be resized, and
// Alt-Enter puts it full screen and back. Only what changed is drawn and sent to the window: the
// cells of the screen that changed, the meter when its levels or texts did.
//
// Keys are read in real time only, mapped as the terminal consoles map them (window_keys.h); the
// mouse over the window is reported in the screen's cells for --joystick=mouse. The close box
// leaves at once, as Ctrl-] does (status 130), in virtual time too. When the run ends the window
// closes and the last screen is printed on standard output, as a DOS session leaves its output.
#pragma once

#include <SDL2/SDL.h>

#include <string>

#include "host/console/console.h"
#include "host/console/window_pace.h"
#include "host/console/window_view.h"

namespace host {

class WindowConsole : public Console {
  public:
    explicit WindowConsole(bool read_keys) : read_keys_(read_keys) {}
    ~WindowConsole() override;
    // Opens the window; false with why where none can open (no display, no SDL, no video driver).
    bool open(std::string& why);
    void attach(emu::Machine& m) override;
    void pump(emu::Machine& m, emu::TimeNs max_wait_ns) override;
    void refresh(emu::Machine& m) override;
    void finish(emu::Machine& m) override;
    bool follow_mouse(MouseListener* listener) override {
        mouse_ = listener;
        return true;
    }
    bool shows_meter() const override { return true; }
    void show_run(RunView view) override { view_ = std::move(view); }
    // Without an audio device the machine runs up to two of a 60 Hz display's frames ahead, and the
    // window draws in its wakes: the meter moves 30 times a second, and each of the wakes and frames
    // it saves costs a round trip to the X server (docs/performance.md).
    emu::TimeNs run_ahead_ns() const override { return 2 * FRAME_NS; }
    // The window's size in pixels and the picture's place in it, as last drawn.
    render::Placement placement() const { return placement_; }

    // The shortest time between two frames.
    static constexpr emu::TimeNs FRAME_NS = WINDOW_FRAME_NS;
    // The longest between two looks at the window's events while the machine is busy.
    static constexpr emu::TimeNs EVENTS_NS = 4'000'000;

  private:
    void draw(emu::Machine& m);
    void present(const std::vector<render::Rect>& changed);
    // Takes the window's events; true when there was input (a key, the mouse) among them.
    bool handle_events(emu::Machine& m);
    // Waits `ns` at most for the window's events (and takes them); the clock's wake comes on time.
    void wait_for_events(emu::Machine& m, int64_t clock_wait_ns, int64_t own_wait_ns);
    void handle_key(emu::Machine& m, const SDL_KeyboardEvent& key);
    void close_window();
    bool read_keys_;
    SDL_Window* window_ = nullptr;
    bool video_started_ = false;
    bool attached_ = false;
    bool window_changed_ = true;  // resized, exposed, new: everything is drawn and sent anew
    render::WindowPicture picture_;
    render::Placement placement_;
    RunView view_;
    int x11_connection_ = -1;  // the X server's, to wait on; -1: SDL waits
    int64_t last_draw_wall_ns_ = 0;
    int64_t last_events_wall_ns_ = 0;   // when SDL last took the X server's events
    int64_t last_present_wall_ns_ = 0;  // (a present's round trip may bring events along)
    bool input_pending_ = false;        // input was handled since the last frame
    int64_t break_typed_wall_ns_ = -1;
    MouseListener* mouse_ = nullptr;
};

}  // namespace host
