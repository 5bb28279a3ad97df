#include "host/console/window.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "emu/bios/bios.h"
#include "host/console/screen_text.h"
#include "host/console/wall_clock.h"
#include "host/console/window_keys.h"
#include "host/console/window_x11.h"
#include "lazy/sdl_library.h"

namespace host {

namespace {

// The events of joysticks and game controllers are left in SDL's queue for the controller's source
// (host/joystick/controller.cpp); the window takes every other kind.
constexpr Uint32 JOYSTICK_EVENTS_FIRST = SDL_JOYAXISMOTION, JOYSTICK_EVENTS_LAST = 0x6FF;

bool next_window_event(SDL_Event& event) {
    return sdl().PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, JOYSTICK_EVENTS_FIRST - 1) > 0 ||
           sdl().PeepEvents(&event, 1, SDL_GETEVENT, JOYSTICK_EVENTS_LAST + 1, SDL_LASTEVENT) > 0;
}

render::PixelOrder order_of(const SDL_Surface* surface, bool& direct) {
    direct = true;
    switch (surface->format->format) {
        case SDL_PIXELFORMAT_RGB888:
        case SDL_PIXELFORMAT_ARGB8888:
            return render::PixelOrder::Xrgb;
        case SDL_PIXELFORMAT_RGBA32:
        case SDL_PIXELFORMAT_XBGR8888:
            return render::PixelOrder::Rgba;
        default:
            direct = false;
            return render::PixelOrder::Xrgb;
    }
}

}  // namespace

WindowConsole::~WindowConsole() {
    close_window();
}

bool WindowConsole::open(std::string& why) {
    if (!load_sdl(why)) return false;
    sdl().SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // A window of its own must not stop the desktop's compositor, nor keep the screen saver away.
    sdl().SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    sdl().SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // The window's own pixels, sent as they change (X11's shared memory): no OpenGL renderer behind
    // the window's surface, whose start-up and threads (a software one under Xvfb) cost more than
    // the few rectangles a frame changes.
    sdl().SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    let_late_x11_wakeups_go();
    if (sdl().InitSubSystem(SDL_INIT_VIDEO) != 0) {
        why = sdl().GetError();
        return false;
    }
    video_started_ = true;
    // As large as fits the desktop at a whole scale, at most three times.
    int scale = 1;
    SDL_Rect usable;
    if (sdl().GetDisplayUsableBounds(0, &usable) == 0)
        scale = std::clamp(
            std::min(usable.w / render::WINDOW_PICTURE_WIDTH, usable.h / render::WINDOW_PICTURE_HEIGHT), 1,
            3);
    window_ = sdl().CreateWindow("srnd", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                 scale * render::WINDOW_PICTURE_WIDTH, scale * render::WINDOW_PICTURE_HEIGHT,
                                 SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
    if (!window_) {
        why = sdl().GetError();
        close_window();
        return false;
    }
    sdl().SetWindowMinimumSize(window_, render::WINDOW_PICTURE_WIDTH, render::WINDOW_PICTURE_HEIGHT);
    x11_connection_ = x11_connection_of(window_);
    return true;
}

void WindowConsole::close_window() {
    if (window_) sdl().DestroyWindow(window_);
    window_ = nullptr;
    x11_connection_ = -1;
    if (video_started_) {
        sdl().QuitSubSystem(SDL_INIT_VIDEO);
        // The last part of SDL in use: SDL_Quit also lets go of what the video driver took from
        // D-Bus (for the screen saver and input methods), which QuitSubSystem keeps.
        if (sdl().WasInit(SDL_INIT_EVERYTHING) == 0) sdl().Quit();
    }
    video_started_ = false;
}

void WindowConsole::attach(emu::Machine& m) {
    if (!window_) return;
    attached_ = true;
    sdl().ShowWindow(window_);
    sdl().StartTextInput();
    window_changed_ = true;
    draw(m);
}

void WindowConsole::draw(emu::Machine& m) {
    last_draw_wall_ns_ = wall_ns();
    input_pending_ = false;
    HostLineState state = view_.status ? view_.status(m) : HostLineState{};
    state.keys_read = read_keys_;
    constexpr int64_t BREAK_NOTICE_NS = 3'000'000'000;
    state.break_just_typed = break_typed_wall_ns_ >= 0 && wall_ns() - break_typed_wall_ns_ < BREAK_NOTICE_NS;
    const render::MeterPicture meter = meter_picture_of(m, view_, state);
    if (window_changed_) picture_.forget();
    present(picture_.paint(text_screen_of(m), render::blink_phase_at(int64_t(m.now())), meter));
}

void WindowConsole::present(const std::vector<render::Rect>& changed) {
    SDL_Surface* surface = sdl().GetWindowSurface(window_);
    if (!surface) return;
    const bool whole = window_changed_;
    window_changed_ = false;
    if (!whole && changed.empty()) return;
    placement_ = render::place_picture(surface->w, surface->h);
    bool direct = true;
    const render::PixelOrder order = order_of(surface, direct);
    // A surface of another layout is drawn into a buffer of this one's and blitted over.
    SDL_Surface* staging =
        direct ? surface
               : sdl().CreateRGBSurfaceWithFormat(0, surface->w, surface->h, 32, SDL_PIXELFORMAT_RGB888);
    if (!staging) return;
    if (whole) sdl().FillRect(staging, nullptr, 0);
    const render::Target target{static_cast<uint32_t*>(staging->pixels), staging->pitch / 4, staging->w,
                                staging->h, order};
    std::vector<SDL_Rect> rects;
    const std::vector<render::Rect> all{{0, 0, render::WINDOW_PICTURE_WIDTH, render::WINDOW_PICTURE_HEIGHT}};
    for (const render::Rect& r : whole ? all : changed) {
        const render::Rect w =
            render::scale_rect(picture_.image(), r, placement_.scale, target, placement_.x, placement_.y);
        if (!w.empty()) rects.push_back({w.x, w.y, w.w, w.h});
    }
    if (!direct) {
        for (SDL_Rect& r : rects) {
            SDL_Rect to = r;
            sdl().UpperBlit(staging, &r, surface, &to);
        }
        if (whole) sdl().UpperBlit(staging, nullptr, surface, nullptr);
        sdl().FreeSurface(staging);
    }
    if (whole)
        sdl().UpdateWindowSurface(window_);
    else if (!rects.empty())
        sdl().UpdateWindowSurfaceRects(window_, rects.data(), int(rects.size()));
    last_present_wall_ns_ = wall_ns();
}

void WindowConsole::handle_key(emu::Machine& m, const SDL_KeyboardEvent& key) {
    const uint16_t modifiers = key.keysym.mod;
    if (is_full_screen_toggle(key.keysym.sym, modifiers)) {
        const bool full = sdl().GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
        sdl().SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
        window_changed_ = true;
        return;
    }
    const HostKey host_key = key_from_sdl(key.keysym.sym, modifiers);
    if (host_key.kind == HostKey::Kind::Quit) throw emu::HostQuit{QUIT_KEY_STATUS};
    if (!read_keys_ || host_key.kind != HostKey::Kind::Press) return;
    if (host_key.key.ctrl_break || host_key.key.bios_key == bios_key::CTRL_C)
        break_typed_wall_ns_ = wall_ns();
    m.keyboard().press(host_key.key);
}

bool WindowConsole::handle_events(emu::Machine& m) {
    last_events_wall_ns_ = wall_ns();
    sdl().PumpEvents();
    SDL_Event event;
    bool input = false;
    while (next_window_event(event)) {
        // What the program or the window makes of it is shown in the next frame.
        input |= event.type != SDL_WINDOWEVENT;
        switch (event.type) {
            case SDL_QUIT:
                throw emu::HostQuit{QUIT_KEY_STATUS};
            case SDL_WINDOWEVENT:
                if (event.window.event == SDL_WINDOWEVENT_CLOSE) throw emu::HostQuit{QUIT_KEY_STATUS};
                if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                    event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                    event.window.event == SDL_WINDOWEVENT_SHOWN ||
                    event.window.event == SDL_WINDOWEVENT_RESTORED)
                    window_changed_ = true;
                break;
            case SDL_KEYDOWN:
                handle_key(m, event.key);
                break;
            case SDL_TEXTINPUT:
                if (!read_keys_) break;
                for (const HostKey& key : keys_from_text(event.text.text)) m.keyboard().press(key.key);
                break;
            case SDL_MOUSEMOTION:
                if (mouse_) {
                    const render::Cell cell = render::cell_at(placement_, event.motion.x, event.motion.y);
                    mouse_->mouse_moved(cell.col, cell.row);
                }
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                if (mouse_) mouse_->mouse_button(event.type == SDL_MOUSEBUTTONDOWN);
                break;
            default:
                break;
        }
    }
    input_pending_ |= input;
    if (window_changed_) draw(m);
    return input;
}

void WindowConsole::refresh(emu::Machine& m) {
    if (!attached_) return;
    const int64_t now = wall_ns();
    if (now - last_draw_wall_ns_ < FRAME_NS) return;
    // Each frame takes the events first, unless a wait has just done so.
    if (now - last_events_wall_ns_ >= EVENTS_NS) handle_events(m);
    draw(m);
}

void WindowConsole::pump(emu::Machine& m, emu::TimeNs max_wait_ns) {
    if (!attached_) return;
    refresh(m);
    const int64_t now = wall_ns();
    const int64_t own = own_frame_wait_ns(now - last_draw_wall_ns_, input_pending_, int64_t(m.now()));
    if (std::min<int64_t>(max_wait_ns, own) <= 0) {
        // No time to wait: a look at the X server costs a few system calls, so one every EVENTS_NS
        // at most, which keys do not notice.
        if (now - last_events_wall_ns_ >= EVENTS_NS) handle_events(m);
        return;
    }
    wait_for_events(m, max_wait_ns, own);
}

void WindowConsole::wait_for_events(emu::Machine& m, int64_t clock_wait_ns, int64_t own_wait_ns) {
    if (x11_connection_ >= 0) {
        // On X11 the wait is on the X server's connection itself, to the nanosecond: SDL's own
        // waits are in whole milliseconds, and look every millisecond while a joystick is open.
        // SDL takes what came before (a present's round trip may have brought events along).
        // Input taken then is the machine's at once: no wait.
        if (last_present_wall_ns_ >= last_events_wall_ns_ && handle_events(m)) return;
        if (wait_readable(x11_connection_, std::min(clock_wait_ns, own_wait_ns)))
            handle_events(m);
        else
            last_events_wall_ns_ = wall_ns();
        return;
    }
    // SDL waits for the events of the other video drivers; it must look at the joysticks itself
    // when one is open.
    const bool sdl_polls = sdl().WasInit(SDL_INIT_JOYSTICK) && sdl().NumJoysticks() > 0;
    const WindowWait wait = window_wait(clock_wait_ns, own_wait_ns, sdl_polls);
    switch (wait.how) {
        case WindowWait::How::None:
            break;
        case WindowWait::How::Sleep:
            std::this_thread::sleep_for(std::chrono::nanoseconds(wait.sleep_ns));
            if (sdl_polls) handle_events(m);
            break;
        case WindowWait::How::Sdl:
            // (It takes the events that came before it first.)
            if (sdl().WaitEventTimeout(nullptr, wait.sdl_ms) == 1)
                handle_events(m);
            else
                last_events_wall_ns_ = wall_ns();
            break;
    }
}

void WindowConsole::finish(emu::Machine& m) {
    if (!attached_) return;
    attached_ = false;
    close_window();
    print_last_screen(m);
}

}  // namespace host
