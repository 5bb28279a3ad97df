// A host game controller or joystick (through SDL2) as joystick A of the game port. The left stick
// (a plain joystick's axes 0 and 1) moves A; the right stick (axes 2 and 3) moves B; the buttons
// A, B, X, Y (a plain joystick's buttons 0-3) are the switches A1, A2, B1, B2.
//
// Hot-plug: the first device SDL lists is used; when it is unplugged the stick reads centred with
// no switch held (the program sees a stick at rest, not a vanished one), and the next device
// plugged in takes its place.
#pragma once

#include <SDL2/SDL_gamecontroller.h>

#include <cstdint>
#include <string>

#include "host/joystick/joystick.h"

namespace host {

// Axis positions inside this distance from the middle read as the middle: sticks rarely come back
// exactly to 0.
constexpr int CONTROLLER_DEAD_ZONE = 2500;

// SDL's axis value (-32768 full left or up .. 32767 full right or down) as a resistive count:
// JOYSTICK_COUNT_LOW .. JOYSTICK_COUNT_CENTRE .. JOYSTICK_COUNT_HIGH.
uint16_t count_from_axis(int16_t value);

// What a controller shows at one moment, before it becomes the game port's state.
struct ControllerReading {
    int16_t axes[4] = {0, 0, 0, 0};  // left x, left y, right x, right y
    bool buttons[4] = {false, false, false, false};
    bool has_stick_b = false;  // without it B's inputs read as absent (0)
};
emu::JoystickPort port_from_reading(const ControllerReading& reading);

// Whether a game controller may be plugged into the host now. On Linux SDL finds them through the
// input layer's nodes (dev/input), HID's raw nodes (dev/hidraw*) or USB's (dev/bus/usb); a host
// with none of them (a container, a server) has no controller, and looking would start SDL's
// joystick support for nothing (some 10 ms of processor time). Elsewhere: true.
bool controller_may_be_plugged_in(const std::string& dev = "/dev");

class ControllerJoystick : public JoystickSource {
  public:
    ControllerJoystick() = default;
    ~ControllerJoystick() override;
    ControllerJoystick(const ControllerJoystick&) = delete;
    ControllerJoystick& operator=(const ControllerJoystick&) = delete;

    // Starts SDL's joystick support and opens the first device, if any; false (with SDL's reason)
    // when SDL cannot look for joysticks at all.
    bool start(std::string& error);
    // Whether a device is open now.
    bool connected() const { return joystick_ != nullptr; }
    const std::string& device_name() const { return name_; }

    // Takes SDL's plug and unplug events and puts the device's state on the machine's game port.
    void pump(emu::Machine& m) override;
    // The state pump() would put on the port now.
    emu::JoystickPort state() const;

  private:
    bool open(int device_index);
    void open_first();
    void close();
    bool started_ = false;
    SDL_GameController* controller_ = nullptr;
    SDL_Joystick* joystick_ = nullptr;  // the controller's own, or a plain joystick
    SDL_JoystickID instance_ = -1;
    std::string name_;
};

}  // namespace host
