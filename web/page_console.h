// The page as a console of the run (host/console/console.h): the machine's text screen and the
// meter painted into the window's picture (render/window_picture.h) and put on the page's canvas,
// the screen's rows also as text for the page, and the page's keys, mouse and gamepad handed to the
// machine. The page's events come between the machine's turns (wait_for_page lets the page run),
// so they are queued here and taken in at the next pump, in the order they came.
#pragma once

#include <deque>
#include <functional>
#include <string>

#include "emu/bios/bios.h"
#include "emu/keyboard.h"
#include "host/console/console.h"
#include "render/window_picture.h"

namespace web {

class PageConsole final : public host::Console {
  public:
    void attach(emu::Machine& m) override;
    void pump(emu::Machine& m, emu::TimeNs max_wait_ns) override;
    void refresh(emu::Machine& m) override;
    void finish(emu::Machine& m) override;
    bool follow_mouse(host::MouseListener* listener) override;
    bool shows_meter() const override { return true; }
    void show_run(host::RunView view) override { view_ = std::move(view); }
    // The sound paces the run; without it the machine may run a refresh ahead.
    emu::TimeNs run_ahead_ns() const override { return REFRESH_NS; }

    // From the page, at any time.
    void press(emu::Keystroke key) {
        Input in{Input::Key};
        in.key = key;
        input_.push_back(std::move(in));
    }
    void move_stick(const emu::JoystickPort& port) {
        Input in{Input::Stick};
        in.port = port;
        input_.push_back(std::move(in));
    }
    void mouse(int col, int row, bool button);
    // Called on the machine's next turn, in order with the input.
    void at_next_turn(std::function<void()> call) {
        Input in{Input::Call};
        in.call = std::move(call);
        input_.push_back(std::move(in));
    }
    // Ends the run at its next turn, with `status`.
    void stop(int status) { stop_status_ = status; }
    // Called with each key as it reaches the machine.
    std::function<void()> on_key;

    // The screen's rows as the page was last given them.
    const std::string& text() const { return text_; }
    // Paints the picture now, whatever the last refresh was.
    void draw(emu::Machine& m);

  private:
    struct Input {
        enum Kind { Key, Stick, Mouse, Call };
        explicit Input(Kind k) : kind(k) {}
        Kind kind;
        emu::Keystroke key{0};
        emu::JoystickPort port;
        int col = 0, row = 0;
        bool button = false;
        std::function<void()> call;
    };
    void take_input(emu::Machine& m);

    host::RunView view_;
    host::MouseListener* mouse_ = nullptr;
    std::deque<Input> input_;
    int stop_status_ = -1;
    render::WindowPicture picture_;
    std::string text_;
    int64_t last_refresh_ns_ = 0;
};

}  // namespace web
