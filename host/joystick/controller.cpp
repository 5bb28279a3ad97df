/*
 * Turns an SDL device into the state of the machine's joystick port. start() loads SDL and opens
 * the first usable device; after that each pump() takes in SDL's joystick events, changes device
 * if one came or went, and passes a fresh reading through state(), port_from_reading() and
 * count_from_axis() to the machine. At most one device is held at a time, and the handles, the
 * instance id and the name are set and cleared together.
 */
#include "host/joystick/controller.h"

#include <filesystem>

#include "lazy/sdl_library.h"

namespace host {

bool controller_may_be_plugged_in(const std::string& dev) {
#ifdef __linux__
    namespace fs = std::filesystem;
    // A directory that is missing or cannot be read gives an end iterator instead of throwing, and
    // so counts as empty.
    std::error_code ignored;
    auto has_entries = [&ignored](const fs::path& dir) {
        return fs::directory_iterator(dir, ignored) != fs::directory_iterator();
    };
    if (has_entries(fs::path(dev) / "input") || has_entries(fs::path(dev) / "bus" / "usb")) return true;
    for (fs::directory_iterator it(dev, ignored), end; it != end; it.increment(ignored))
        if (it->path().filename().string().rfind("hidraw", 0) == 0) return true;
    return false;
#else
    (void)dev;
    return true;
#endif
}

uint16_t count_from_axis(int16_t value) {
    // The negative side of an int16_t reaches one further than the positive, so the two sides
    // divide by FULL and FULL - 1. Both ends are then met exactly: 32767 gives FULL - 1 beyond the
    // dead zone and JOYSTICK_COUNT_HIGH, -32768 gives FULL and JOYSTICK_COUNT_LOW. At the edge of
    // the dead zone `beyond` is 0, so the count leaves the centre without a jump.
    constexpr int FULL = 32768 - CONTROLLER_DEAD_ZONE;
    constexpr int LOW_SPAN = JOYSTICK_COUNT_CENTRE - JOYSTICK_COUNT_LOW;
    constexpr int HIGH_SPAN = JOYSTICK_COUNT_HIGH - JOYSTICK_COUNT_CENTRE;
    const int v = value;
    if (v > -CONTROLLER_DEAD_ZONE && v < CONTROLLER_DEAD_ZONE) return JOYSTICK_COUNT_CENTRE;
    // Outside the dead zone the count runs linearly to the end of the range, rounded to nearest.
    if (v > 0) {
        const int beyond = v - CONTROLLER_DEAD_ZONE;  // at most FULL - 1
        return uint16_t(JOYSTICK_COUNT_CENTRE + (beyond * HIGH_SPAN + (FULL - 1) / 2) / (FULL - 1));
    }
    const int beyond = -v - CONTROLLER_DEAD_ZONE;  // at most FULL
    return uint16_t(JOYSTICK_COUNT_CENTRE - (beyond * LOW_SPAN + FULL / 2) / FULL);
}

emu::JoystickPort port_from_reading(const ControllerReading& reading) {
    emu::JoystickPort port;
    // Set whatever the reading holds, so the port still reports a joystick while no device is
    // open.
    port.attached = true;
    for (int i = 0; i < 4; ++i) {
        if (i < 2 || reading.has_stick_b) port.axes[i] = count_from_axis(reading.axes[i]);
        // Button i becomes bit i: buttons 0 and 2 held set bits 1 and 4, together 5.
        if (reading.buttons[i]) port.switches_pressed = uint8_t(port.switches_pressed | (1u << i));
    }
    return port;
}

ControllerJoystick::~ControllerJoystick() {
    // The device is closed before the subsystem it belongs to is shut down.
    close();
    if (started_) sdl().QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

bool ControllerJoystick::start(std::string& error) {
    if (!load_sdl(error)) return false;
    // The host handles its own signals; no window exists, so events must not wait for focus.
    sdl().SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    sdl().SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    // The hints come first because SDL looks at the signal one while it initialises.
    if (sdl().InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        error = sdl().GetError();
        return false;
    }
    started_ = true;
    // Finding no device is not an error: pump() opens one when it is plugged in.
    open_first();
    return true;
}

void ControllerJoystick::open_first() {
    // A device that fails to open is passed over for the next index.
    for (int i = 0; i < sdl().NumJoysticks() && !connected(); ++i) open(i);
}

bool ControllerJoystick::open(int device_index) {
    if (sdl().IsGameController(device_index)) {
        controller_ = sdl().GameControllerOpen(device_index);
        // This joystick handle belongs to the controller and serves for the id and the name;
        // close() must not close it separately.
        joystick_ = controller_ ? sdl().GameControllerGetJoystick(controller_) : nullptr;
    } else {
        joystick_ = sdl().JoystickOpen(device_index);
    }
    if (!joystick_) {
        // Also releases a controller that opened but gave no joystick.
        close();
        return false;
    }
    instance_ = sdl().JoystickInstanceID(joystick_);
    const char* name = sdl().JoystickName(joystick_);
    name_ = name ? name : "";
    return true;
}

void ControllerJoystick::close() {
    if (controller_)
        sdl().GameControllerClose(controller_);
    else if (joystick_)
        sdl().JoystickClose(joystick_);
    controller_ = nullptr;
    joystick_ = nullptr;
    // SDL's instance ids are not negative, so no removal event matches while nothing is open.
    instance_ = -1;
    name_.clear();
}

emu::JoystickPort ControllerJoystick::state() const {
    ControllerReading reading;
    if (controller_) {
        static constexpr SDL_GameControllerAxis AXES[4] = {
            SDL_CONTROLLER_AXIS_LEFTX, SDL_CONTROLLER_AXIS_LEFTY, SDL_CONTROLLER_AXIS_RIGHTX,
            SDL_CONTROLLER_AXIS_RIGHTY};
        static constexpr SDL_GameControllerButton BUTTONS[4] = {
            SDL_CONTROLLER_BUTTON_A, SDL_CONTROLLER_BUTTON_B, SDL_CONTROLLER_BUTTON_X,
            SDL_CONTROLLER_BUTTON_Y};
        for (int i = 0; i < 4; ++i) {
            reading.axes[i] = sdl().GameControllerGetAxis(controller_, AXES[i]);
            reading.buttons[i] = sdl().GameControllerGetButton(controller_, BUTTONS[i]) != 0;
        }
        reading.has_stick_b = true;
    } else if (joystick_) {
        const int axes = sdl().JoystickNumAxes(joystick_);
        const int buttons = sdl().JoystickNumButtons(joystick_);
        for (int i = 0; i < 4; ++i) {
            if (i < axes) reading.axes[i] = sdl().JoystickGetAxis(joystick_, i);
            if (i < buttons) reading.buttons[i] = sdl().JoystickGetButton(joystick_, i) != 0;
        }
        // With three axes the third is read above, but port_from_reading() ignores it: the second
        // stick counts only when both its axes exist.
        reading.has_stick_b = axes >= 4;
    }
    // With no device: at rest, nothing held.
    return port_from_reading(reading);
}

// The last of SDL's event numbers for joysticks and game controllers (0x600-0x6FF).
constexpr Uint32 JOYSTICK_EVENTS_LAST = 0x6FF;

void ControllerJoystick::pump(emu::Machine& m) {
    if (!started_) return;
    SDL_Event event;
    bool plugging = false;
    // Only the joysticks' and controllers' events: the others (a window's keys) are the console's.
    sdl().PumpEvents();
    while (sdl().PeepEvents(&event, 1, SDL_GETEVENT, SDL_JOYAXISMOTION, JOYSTICK_EVENTS_LAST) > 0) {
        // `which` is an instance id in a removal event but a device index in an added one, so it
        // is compared for removals only.
        if (event.type == SDL_JOYDEVICEREMOVED && event.jdevice.which == instance_) close();
        plugging |= event.type == SDL_JOYDEVICEADDED || event.type == SDL_JOYDEVICEREMOVED;
    }
    // The one in use went away, or one came: take the first device there is.
    if (plugging && !connected()) open_first();
    // Done on every pump, events or not, and after any change of device, so a device that has gone
    // leaves no button held down.
    set_joystick(m, state());
}

}  // namespace host
