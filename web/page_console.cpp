/*
 * Queues the page's events and applies them on the machine's turn: pump() waits if the queue is
 * empty, takes the input, then refreshes. Drawing paints the screen and meter into one picture and
 * sends the page the changed rectangles, and the text rows when they differ from the last ones
 * sent.
 */
#include "web/page_console.h"

#include "host/console/screen_text.h"
#include "host/console/window_view.h"
#include "host/joystick/joystick.h"
#include "web/page_bridge.h"

namespace web {

void PageConsole::attach(emu::Machine& m) {
    picture_.forget();
    draw(m);
}

bool PageConsole::follow_mouse(host::MouseListener* listener) {
    mouse_ = listener;
    return true;
}

void PageConsole::mouse(int col, int row, bool button) {
    Input in{Input::Mouse};
    in.col = col, in.row = row, in.button = button;
    input_.push_back(in);
}

void PageConsole::take_input(emu::Machine& m) {
    // A stop outranks queued input, which is then left unhandled; -1 means none was asked for. The
    // throw also leaves pump() before its refresh.
    if (stop_status_ >= 0) throw emu::HostQuit{stop_status_};
    while (!input_.empty()) {
        // Taken off the queue before it is acted on, so a call may queue more input; the loop then
        // handles that in this same turn.
        Input in = std::move(input_.front());
        input_.pop_front();
        switch (in.kind) {
            case Input::Key:
                m.keyboard().press(in.key);
                if (on_key) on_key();
                break;
            case Input::Stick:
                host::set_joystick(m, in.port);
                break;
            case Input::Mouse:
                if (mouse_) {
                    mouse_->mouse_moved(in.col, in.row);
                    mouse_->mouse_button(in.button);
                }
                break;
            case Input::Call:
                in.call();
                break;
        }
    }
}

void PageConsole::pump(emu::Machine& m, emu::TimeNs max_wait_ns) {
    // Even a turn that need not wait lets the page run, so that it draws and takes its events.
    if (input_.empty()) wait_for_page(max_wait_ns);
    take_input(m);
    refresh(m);
}

void PageConsole::refresh(emu::Machine& m) {
    const int64_t now = page_wall_ns();
    // Skips the draw when the last refresh was under REFRESH_NS ago; attach() and finish() call
    // draw() directly and so are not held back.
    if (now - last_refresh_ns_ < REFRESH_NS) return;
    last_refresh_ns_ = now;
    draw(m);
}

void PageConsole::draw(emu::Machine& m) {
    const render::TextScreen screen = host::text_screen_of(m);
    host::HostLineState status = view_.status ? view_.status(m) : host::HostLineState{};
    render::MeterPicture meter = host::meter_picture_of(m, view_, status);
    // The page has no quit key: leaving the page is the way out.
    std::erase(meter.hints, std::string("Ctrl-] quits"));
    const std::vector<render::Rect> changed = picture_.paint(screen, render::blink_phase_at(m.now()), meter);
    if (!changed.empty()) draw_picture(picture_.image(), changed.data(), changed.size());
    std::string rows;
    for (int row = 0; row < render::TEXT_ROWS; ++row) rows += host::screen_row_utf8(m, row) + "\n";
    if (rows != text_) {
        text_ = std::move(rows);
        show_text(text_);
    }
}

void PageConsole::finish(emu::Machine& m) {
    draw(m);
}

}  // namespace web
