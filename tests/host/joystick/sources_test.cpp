/*
 * Tests the joystick sources from raw input to what a DOS program reads through the BIOS. The
 * first tests call the mapping functions alone, which turn axis values and mouse cells into counts
 * from 8 to 400 with 204 at rest. The fixtures then let a source set the joystick port of a
 * machine, and read_stick() reads it back; a controller's state gets there through pump(). The
 * rest cover how a source is looked for and chosen, and a script that moves the stick during the
 * calibration.
 */
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/joystick.h"
#include "app/settings.h"
#include "emu/bios/bios.h"
#include "host/console/console.h"
#include "host/joystick/controller.h"
#include "host/joystick/mouse.h"
#include "host/joystick/setup.h"
#include "host/script_player.h"
#include "support/program_fixture.h"
#include "support/temp_files.h"

namespace {

using host::JOYSTICK_COUNT_CENTRE;
using host::JOYSTICK_COUNT_HIGH;
using host::JOYSTICK_COUNT_LOW;

constexpr emu::TimeNs MS = 1'000'000;

// --- the counts the sources produce ---------------------------------------------------------------

TEST(ControllerAxis, EndsCentreAndDeadZone) {
    struct Case {
        int16_t value;
        uint16_t count;
    };
    const Case cases[] = {
        {-32768, 8},
        {32767, 400},
        {0, 204},
        {host::CONTROLLER_DEAD_ZONE - 1, 204},
        {-host::CONTROLLER_DEAD_ZONE + 1, 204},
        {host::CONTROLLER_DEAD_ZONE + 155, 205},  // just past it
        {-(host::CONTROLLER_DEAD_ZONE + 155), 203},
    };
    for (const Case& c : cases) EXPECT_EQ(host::count_from_axis(c.value), c.count) << c.value;
}

// Walks all 65536 axis values. With no step down and none above 1, each count from 8 to 400 is met
// on the way.
TEST(ControllerAxis, RisesSteadilyOverTheWholeTravel) {
    uint16_t previous = host::count_from_axis(-32768);
    for (int v = -32767; v <= 32767; ++v) {
        const uint16_t count = host::count_from_axis(int16_t(v));
        ASSERT_GE(count, previous) << v;
        ASSERT_LE(count - previous, 1) << v;  // no jump at the dead zone's edges
        previous = count;
    }
}

TEST(ControllerReading, ButtonsBecomeSwitchesAndAMissingStickBReadsAbsent) {
    host::ControllerReading r;
    r.axes[0] = 32767;
    r.axes[1] = -32768;
    r.axes[2] = 32767;
    r.buttons[0] = true;
    r.buttons[3] = true;
    emu::JoystickPort p = host::port_from_reading(r);
    EXPECT_TRUE(p.attached);
    EXPECT_EQ(p.axes[0], 400);
    EXPECT_EQ(p.axes[1], 8);
    EXPECT_EQ(p.axes[2], 0);  // a plain two-axis stick: nothing on socket B
    EXPECT_EQ(p.axes[3], 0);
    // Bits 0 and 3 for buttons 0 and 3. Here a set bit is a pressed button, while in the BIOS's
    // switch byte a pressed one reads 0.
    EXPECT_EQ(p.switches_pressed, 0x09);
    r.has_stick_b = true;
    p = host::port_from_reading(r);
    EXPECT_EQ(p.axes[2], 400);
    EXPECT_EQ(p.axes[3], 204);
}

TEST(MouseMapping, EdgesOfTheScreenAreTheEndsOfTheRange) {
    struct Case {
        int cell;
        uint16_t from_column, from_row;
    };
    // Each cell is tried both as one of 80 columns and as one of 25 rows; outside them the count
    // stays at 8 or 400. The 392 counts between are spread evenly and rounded: column 12 gives 8 +
    // 12 * 392 / 79 = 67.5, so 68, and row 12 gives 8 + 12 * 392 / 24 = 204.
    const Case cases[] = {
        {-3, 8, 8},     {0, 8, 8},      {12, 68, 204},  {24, 127, 400},
        {39, 202, 400}, {40, 206, 400}, {79, 400, 400}, {120, 400, 400},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(host::count_from_column(c.cell), c.from_column) << c.cell;
        EXPECT_EQ(host::count_from_row(c.cell), c.from_row) << c.cell;
    }
}

// --- the sources on a machine -----------------------------------------------------------------------

class SourceTest : public test::ProgramTest {
  protected:
    // What a program would read now, through the BIOS: A's x and y and the switch byte.
    struct Read {
        uint16_t x, y;
        uint8_t switches;
        friend bool operator==(const Read&, const Read&) = default;
    };
    // Makes two int 15h calls with AH=84h: DX=1 returns the axes, and DX=0, from the cleared
    // registers, the switches. At rest the switch byte is F0; a pressed first button clears bit 4
    // (E0), the second bit 5 (D0), the fourth bit 7 (70).
    Read read_stick() {
        Read got{};
        m.input_may_come = [] { return true; };
        run([&] {
            pc::Regs r;
            r.ax = 0x8400;
            r.dx = 1;
            pc::int86(0x15, r);
            got.x = r.ax;
            got.y = r.bx;
            r = pc::Regs{};
            r.ax = 0x8400;
            pc::int86(0x15, r);
            got.switches = pc::low_byte(r.ax);
        });
        return got;
    }
};

TEST_F(SourceTest, TheMouseMovesTheStickAndItsButtonIsFireOne) {
    host::MouseJoystick mouse(m);
    EXPECT_EQ(read_stick(), (Read{204, 204, 0xF0}));  // at rest until the mouse moves
    mouse.mouse_moved(79, 24);
    EXPECT_EQ(read_stick(), (Read{400, 400, 0xF0}));
    mouse.mouse_button(true);
    EXPECT_EQ(read_stick(), (Read{400, 400, 0xE0}));
    mouse.mouse_moved(0, 0);
    EXPECT_EQ(read_stick(), (Read{8, 8, 0xE0}));  // dragged with the button held
    mouse.mouse_button(false);
    EXPECT_EQ(read_stick(), (Read{8, 8, 0xF0}));
}

// A virtual SDL controller plugged in, moved, pulled out and plugged in again.
class ControllerTest : public SourceTest {
  protected:
    void SetUp() override {
        // Must come before SDL starts, or SDL may put its own handlers on SIGINT and SIGTERM.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
        // The source might open the real device instead of the virtual one. TearDown() still runs
        // after the skip.
        if (SDL_NumJoysticks() > 0) GTEST_SKIP() << "a real joystick is plugged in";
    }
    void TearDown() override {
        unplug();
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    }
    void plug(SDL_JoystickType type, int axes) {
        index_ = SDL_JoystickAttachVirtual(type, axes, 4, 0);
        ASSERT_GE(index_, 0) << SDL_GetError();
        handle_ = SDL_JoystickOpen(index_);  // the test's own hold on it, to set its state
        ASSERT_NE(handle_, nullptr);
    }
    // May be called with nothing plugged in, as TearDown() does after a test that has already
    // unplugged.
    void unplug() {
        if (handle_) SDL_JoystickClose(handle_);
        handle_ = nullptr;
        if (index_ >= 0) SDL_JoystickDetachVirtual(index_);
        index_ = -1;
    }
    // SDL passes a virtual value on at its next joystick update, so tests call controller.pump(m)
    // between setting and reading.
    void set_axis(int axis, int16_t value) { SDL_JoystickSetVirtualAxis(handle_, axis, value); }
    void set_button(int button, bool down) { SDL_JoystickSetVirtualButton(handle_, button, down ? 1 : 0); }

    int index_ = -1;
    SDL_Joystick* handle_ = nullptr;
};

TEST_F(ControllerTest, HotUnplugLeavesTheStickCentredAndReplugCarriesOn) {
    plug(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6);
    host::ControllerJoystick controller;
    std::string error;
    ASSERT_TRUE(controller.start(error)) << error;
    EXPECT_TRUE(controller.connected());

    set_axis(0, 32767);  // left stick right and down, A held
    set_axis(1, 32767);
    set_button(0, true);
    controller.pump(m);
    EXPECT_EQ(read_stick(), (Read{400, 400, 0xE0}));

    unplug();
    // Button A was held when the device went: the pump must also release it, or the read below
    // would give E0.
    controller.pump(m);
    EXPECT_FALSE(controller.connected());
    EXPECT_EQ(read_stick(), (Read{204, 204, 0xF0}));  // still plugged into the game port, at rest
    EXPECT_TRUE(m.bios().joystick.attached);

    plug(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6);
    set_axis(0, -32768);
    set_button(1, true);  // B: the second switch
    controller.pump(m);
    EXPECT_TRUE(controller.connected());
    // The new device has only axis 0 and B set, so y is at the centre and A is up: nothing carries
    // over from the old one.
    EXPECT_EQ(read_stick(), (Read{8, 204, 0xD0}));
}

TEST_F(ControllerTest, APlainJoystickDrivesStickAAndItsFirstFourButtons) {
    // Not declared as a game controller, it is read by its plain axis and button numbers: axis 1
    // is y, and button 3 clears bit 7, F0 to 70.
    plug(SDL_JOYSTICK_TYPE_UNKNOWN, 2);
    host::ControllerJoystick controller;
    std::string error;
    ASSERT_TRUE(controller.start(error)) << error;
    set_axis(1, -32768);
    set_button(3, true);
    controller.pump(m);
    EXPECT_EQ(read_stick(), (Read{204, 8, 0x70}));
    EXPECT_EQ(m.bios().joystick.axes[2], 0);  // two axes only: socket B reads empty
}

// A device folder that could hold a controller: "auto" looks with SDL only then.
TEST(ControllerNodes, AnInputUsbOrHidrawNodeMeansOneMayBePluggedIn) {
#ifndef __linux__
    GTEST_SKIP() << "only Linux hosts are told by their device nodes";
#endif
    struct Case {
        const char* name;
        std::vector<std::string> files;  // under dev/
        bool may_be;
    };
    const Case cases[] = {
        {"nothing", {"null", "tty0", "input_not"}, false}, {"an empty input folder", {"input/"}, false},
        {"an event node", {"input/event3"}, true},         {"a USB bus", {"bus/usb/001"}, true},
        {"a raw HID node", {"null", "hidraw0"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path dev = std::filesystem::path(test::temp_dir()) / c.name;
        std::filesystem::create_directories(dev);
        for (const std::string& f : c.files) {
            const std::filesystem::path path = dev / f;
            if (f.back() == '/')
                std::filesystem::create_directories(path);
            else {
                std::filesystem::create_directories(path.parent_path());
                // Creates an empty file and closes it at once. With round brackets this would
                // declare a variable called path instead.
                std::ofstream{path};
            }
        }
        EXPECT_EQ(host::controller_may_be_plugged_in(dev.string()), c.may_be);
    }
    EXPECT_FALSE(host::controller_may_be_plugged_in(test::temp_path("no such folder")));
}

// --- choosing the source ---------------------------------------------------------------------------

TEST_F(SourceTest, WithNoSourceTheSocketIsEmpty) {
    auto text_console = host::make_console(host::ConsoleMode::Text, false);
    // "auto" in virtual time takes no live input; "none" is an empty socket.
    for (host::JoystickMode mode : {host::JoystickMode::None, host::JoystickMode::Auto}) {
        const host::JoystickSetup setup = host::set_up_joystick(mode, false, m, *text_console);
        EXPECT_EQ(setup.error, "");
        EXPECT_EQ(setup.source, nullptr);
        EXPECT_FALSE(m.bios().joystick.attached);
    }
    // Zero counts tell an empty socket from a stick at rest, which reads 204; the switches look
    // the same in both.
    EXPECT_EQ(read_stick(), (Read{0, 0, 0xF0}));
}

TEST_F(SourceTest, LiveSourcesThatCannotWorkAreRefused) {
    auto text_console = host::make_console(host::ConsoleMode::Text, false);
    // Asked for by name, a source that cannot be used gives an error, where Auto in the same place
    // gives no source and no error.
    EXPECT_NE(host::set_up_joystick(host::JoystickMode::Controller, false, m, *text_console).error, "");
    EXPECT_NE(host::set_up_joystick(host::JoystickMode::Mouse, false, m, *text_console).error, "");
}

// A script with joy lines drives the stick: centred until its first line, then exact in time.
TEST_F(SourceTest, AScriptDrivesTheCalibration) {
    host::Script script;
    std::string error;
    ASSERT_TRUE(
        host::parse_script("0.5 joy 400 300\n"
                           "0.75 joy 400 300 1\n",
                           script, error))
        << error;
    auto text_console = host::make_console(host::ConsoleMode::Text, false);
    // Whatever --joystick says.
    const host::JoystickSetup setup = host::set_up_joystick(
        host::JoystickMode::Mouse, host::script_moves_joystick(script), m, *text_console);
    // The same mode on a text console is refused in the test above; the script's joy lines make it
    // acceptable here and leave no live source.
    EXPECT_EQ(setup.error, "");
    EXPECT_EQ(setup.source, nullptr);
    host::ScriptPlayer player(m, std::move(script), nullptr);
    m.input_may_come = [&player] { return player.input_to_come(); };
    uint16_t first_x = 0, first_y = 0;
    emu::TimeNs end = -1;
    run([&] {
        app_read_joystick(100, 100);
        first_x = settings.pos_x;
        first_y = settings.pos_y;
        app_calibrate_joystick();
        end = m.now();
    });
    // Read before the script's first line at 0.5 s, so the stick is centred: 204 * 100 / 100 + 1 =
    // 205.
    EXPECT_EQ(first_x, JOYSTICK_COUNT_CENTRE + 1);
    EXPECT_EQ(first_y, JOYSTICK_COUNT_CENTRE + 1);
    EXPECT_GE(end, 750 * MS);
    EXPECT_LT(end, 751 * MS);  // the press is seen when it happens
    // The pressed corner, 400 and 300, reads as 401 and 301: in whole numbers 25600 / 401 - 1 = 62
    // and 25600 / 301 - 1 = 84. The centre is half of 84 * 301 / 100 = 252.
    EXPECT_EQ(settings.scale_x, 62);
    EXPECT_EQ(settings.scale_y, 84);
    EXPECT_EQ(settings.centre_y, 126);
}

TEST(JoystickRange, RestIsTheCalibratedCentre) {
    // The range's rest lies where the calibration puts the vertical centre: half of the corner.
    const uint16_t corner = JOYSTICK_COUNT_HIGH + 1;
    // With a high end of 400 the corner is 401 and the scale 62. The centre is then 24862 / 100 /
    // 2 = 124 and the rest 12648 / 100 + 1 = 127, just within the 3 allowed.
    const uint16_t scale = uint16_t(25600 / corner - 1);
    const uint16_t centre = uint16_t(uint16_t(scale * corner) / 100 / 2);
    const uint16_t rest = uint16_t(uint32_t(JOYSTICK_COUNT_CENTRE) * scale / 100 + 1);
    EXPECT_NEAR(rest, centre, 3);
    EXPECT_GT(JOYSTICK_COUNT_HIGH, 255);
    EXPECT_LT(JOYSTICK_COUNT_LOW, 20);
}

}  // namespace
