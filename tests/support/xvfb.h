// An X server of the test's own (Xvfb, which picks a free display itself: -displayfd), a client
// connection to it, and what a person does at a window: find it by its title, give it the keyboard
// and type (XTest), read its pixels. Stopped when the object goes.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

namespace test {

class Xvfb {
  public:
    Xvfb() = default;
    ~Xvfb() { stop(); }
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;

    // Starts the server; false with why when it cannot (not installed, failed).
    bool start(std::string& why, const char* screen = "1920x1080x24") {
        int fds[2];
        if (pipe(fds) != 0) {
            why = "no pipe";
            return false;
        }
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            std::freopen("/dev/null", "w", stderr);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen, "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        char c = 0;
        while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (number.empty()) {
            const int status = wait_for_exit();
            why = status == 127 ? "Xvfb is not installed (apt-get install xvfb)" : "Xvfb did not start";
            return false;
        }
        name_ = ":" + number;
        display_ = XOpenDisplay(name_.c_str());
        if (!display_) {
            why = "cannot connect to Xvfb at " + name_;
            return false;
        }
        return true;
    }

    void stop() {
        if (display_) XCloseDisplay(display_);
        display_ = nullptr;
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            wait_for_exit();
        }
    }

    const std::string& name() const { return name_; }  // ":N", for DISPLAY
    Display* display() const { return display_; }

    // The mapped window whose title is `title`, waiting up to `patience`; 0 when none came.
    Window find_window(const std::string& title, std::chrono::milliseconds patience) {
        const auto until = std::chrono::steady_clock::now() + patience;
        do {
            if (const Window w = search(DefaultRootWindow(display_), title)) return w;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        } while (std::chrono::steady_clock::now() < until);
        return 0;
    }

    // The keyboard to `window`, and a key pressed and let go there, with Ctrl held when asked.
    void type(Window window, KeySym key, bool ctrl = false) {
        XSetInputFocus(display_, window, RevertToParent, CurrentTime);
        const KeyCode control = XKeysymToKeycode(display_, XK_Control_L);
        if (ctrl) XTestFakeKeyEvent(display_, control, True, CurrentTime);
        XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, key), True, CurrentTime);
        XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, key), False, CurrentTime);
        if (ctrl) XTestFakeKeyEvent(display_, control, False, CurrentTime);
        XSync(display_, False);
    }

    // The window's pixels, `width` by `height` from its top left, each 0xRRGGBB; empty when they
    // cannot be read.
    std::vector<uint32_t> grab(Window window, int width, int height) {
        std::vector<uint32_t> pixels;
        XImage* image =
            XGetImage(display_, window, 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
        if (!image) return pixels;
        pixels.reserve(size_t(width) * size_t(height));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) pixels.push_back(uint32_t(XGetPixel(image, x, y) & 0xFFFFFF));
        XDestroyImage(image);
        return pixels;
    }

  private:
    Window search(Window under, const std::string& title) {
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display_, under, &root, &parent, &children, &count)) return 0;
        Window found = 0;
        for (unsigned i = 0; i < count && !found; ++i) {
            XWindowAttributes attributes;
            char* name = nullptr;
            if (XGetWindowAttributes(display_, children[i], &attributes) &&
                attributes.map_state == IsViewable && XFetchName(display_, children[i], &name) && name &&
                title == name)
                found = children[i];
            if (name) XFree(name);
            if (!found) found = search(children[i], title);
        }
        if (children) XFree(children);
        return found;
    }
    int wait_for_exit() {
        int raw = 0;
        waitpid(pid_, &raw, 0);
        pid_ = -1;
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }
    pid_t pid_ = -1;
    std::string name_;
    Display* display_ = nullptr;
};

}  // namespace test
