#include "app/joystick.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/settings.h"
#include "app/status.h"
#include "emu/bios/bios.h"
#include "support/program_fixture.h"

namespace {

namespace key = test::key;

constexpr emu::TimeNs MS = 1'000'000;
constexpr int PROMPT_ROW = 5;  // where the cursor stands when the calibration starts
constexpr int STATUS_ROW = PROMPT_ROW + 3;
const std::string PROMPT_1 = "Please position the Joystick in the bottom right corner.";
const std::string PROMPT_2 = "Press a fire button when in position";

// Counts the program's BIOS joystick calls.
struct Int15Counter : emu::TraceSink {
    int calls = 0;
    void port_in(emu::TimeNs, uint16_t, uint8_t) override {}
    void port_out(emu::TimeNs, uint16_t, uint8_t) override {}
    void soft_int(emu::TimeNs, uint8_t n, const pc::Regs& regs) override {
        if (n == 0x15 && pc::high_byte(regs.ax) == 0x84) ++calls;
    }
    void far_call(emu::TimeNs, pc::FarPtr, const pc::Regs&) override {}
    void irq(emu::TimeNs, int) override {}
    void vector(emu::TimeNs, uint8_t, pc::FarPtr) override {}
    void exit(emu::TimeNs, int) override {}
};

// A person at the game port and the keyboard: the stick (socket A) and the keys change at machine
// times, as a script would change them.
class JoystickTest : public test::ProgramTest {
  protected:
    JoystickTest() {
        m.trace = &int15;
        m.bios().video().set_cursor(PROMPT_ROW, 0);
        m.input_may_come = [this] { return person_present || m.now() < last_input_at_; };
    }

    void plug(uint16_t x, uint16_t y, uint8_t pressed = 0) {
        emu::JoystickPort& j = m.bios().joystick;
        j.attached = true;
        j.axes[0] = x;
        j.axes[1] = y;
        j.switches_pressed = pressed;
    }
    void stick_at(emu::TimeNs at, uint16_t x, uint16_t y, uint8_t pressed = 0) {
        timers_.push_back(std::make_unique<emu::Timer>(m.scheduler, "test stick", [this, x, y, pressed] {
            plug(x, y, pressed);
            m.note_event();
        }));
        timers_.back()->schedule_at(at);
        input_until(at);
    }
    void key_at(emu::TimeNs at, uint16_t bios_key) {
        press_at(at, emu::Keystroke{bios_key});
        m.input_may_come = [this] { return person_present || m.now() < last_input_at_; };
        input_until(at);
    }
    // Runs the calibration; the machine time when it returned.
    emu::TimeNs calibrate() {
        emu::TimeNs end = -1;
        run([&] {
            app_calibrate_joystick();
            end = m.now();
        });
        return end;
    }

    Int15Counter int15;
    // Someone is at the stick and the keyboard, who may still do something: a program that waits
    // for them waits (otherwise it can only wait for the timed changes).
    bool person_present = true;

  private:
    void input_until(emu::TimeNs at) { last_input_at_ = std::max(last_input_at_, at); }
    std::vector<std::unique_ptr<emu::Timer>> timers_;
    emu::TimeNs last_input_at_ = 0;
};

struct CornerCase {
    uint16_t x, y;                        // corner counts
    uint16_t scale_x, scale_y, centre_y;  // what the calibration leaves
    uint16_t after_x, after_y;            // the corner read with those scales
};

class CalibrationCorner : public JoystickTest, public ::testing::WithParamInterface<CornerCase> {};

// Moved from rest into the corner, then fire: the scales and the centre come from the corner.
TEST_P(CalibrationCorner, ScalesAndCentreFromTheCorner) {
    const CornerCase c = GetParam();
    plug(204, 204);
    stick_at(200 * MS, c.x, c.y);
    stick_at(400 * MS, c.x, c.y, 0x01);
    uint16_t after_x = 0, after_y = 0;
    emu::TimeNs end = -1;
    run([&] {
        app_calibrate_joystick();
        end = m.now();
        app_read_joystick(settings.scale_x, settings.scale_y);
        after_x = settings.pos_x;
        after_y = settings.pos_y;
    });
    EXPECT_GE(end, 400 * MS);
    EXPECT_LT(end, 500 * MS);
    EXPECT_EQ(settings.scale_x, c.scale_x);
    EXPECT_EQ(settings.scale_y, c.scale_y);
    EXPECT_EQ(settings.centre_y, c.centre_y);
    EXPECT_EQ(after_x, c.after_x);
    EXPECT_EQ(after_y, c.after_y);
    // The prompt lines are blanked; the status line shows the corner as last read, raw plus one.
    EXPECT_EQ(screen_row(PROMPT_ROW), "");
    EXPECT_EQ(screen_row(PROMPT_ROW + 1), "");
    EXPECT_EQ(screen_row(STATUS_ROW),
              "Joystick:   x=" + std::to_string(c.x + 1) + " y=" + std::to_string(c.y + 1));
    EXPECT_EQ(status_top_row, STATUS_ROW);
    EXPECT_NE(console.find(PROMPT_1 + "\n" + PROMPT_2 + "\n\n"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(WorkedValues, CalibrationCorner,
                         ::testing::Values(CornerCase{400, 300, 62, 84, 126, 249, 253},
                                           CornerCase{255, 255, 99, 99, 126, 253, 253},
                                           CornerCase{200, 200, 49, 49, 49, 99, 99},
                                           // position 255 is not above 255: the scale stays 50, then 49
                                           CornerCase{254, 254, 49, 49, 62, 125, 125},
                                           // one axis past 255, the other not
                                           CornerCase{254, 400, 49, 62, 124, 125, 249}));

// Started low on the screen, the prompt and the status block scroll it up: the prompt lines are
// blanked where they went, and the block is left whole.
TEST_F(JoystickTest, ThePromptIsBlankedWhereverTheScreenScrolledIt) {
    for (const int start_row : {5, 20, 22, 24}) {
        app_load_image();
        m.bios().video().set_cursor(start_row, 0);
        plug(400, 300, 0x01);
        calibrate();
        const int top = status_top_row;
        EXPECT_EQ(top, std::min(start_row + 3, emu::SCREEN_ROWS - 5)) << start_row;
        for (int row = 0; row < emu::SCREEN_ROWS; ++row) {
            const std::string text = screen_row(row);
            EXPECT_EQ(text.find("Press"), std::string::npos) << start_row << ": row " << row;
            EXPECT_EQ(text.find("Please"), std::string::npos) << start_row << ": row " << row;
        }
        EXPECT_EQ(screen_row(top), "Joystick:   x=401 y=301") << start_row;
    }
}

TEST_F(JoystickTest, EscEndsTheCalibrationWithTheScalesUntouched) {
    plug(204, 204);
    stick_at(100 * MS, 400, 300);
    key_at(300 * MS, key::ESC);
    const emu::TimeNs end = calibrate();
    EXPECT_GE(end, 300 * MS);
    EXPECT_LT(end, 400 * MS);
    EXPECT_EQ(settings.scale_x, 50);
    EXPECT_EQ(settings.scale_y, 50);
    EXPECT_EQ(settings.centre_y, 128);
    EXPECT_EQ(settings.pos_x, 401);  // the last reading stays
    EXPECT_EQ(settings.pos_y, 301);
    // Nothing is blanked: the prompts stay on the screen.
    EXPECT_EQ(screen_row(PROMPT_ROW), PROMPT_1);
    EXPECT_EQ(screen_row(PROMPT_ROW + 1), PROMPT_2);
    EXPECT_EQ(screen_row(STATUS_ROW), "Joystick:   x=401 y=301");
}

TEST_F(JoystickTest, AButtonAlreadyHeldEndsTheCalibrationOnTheFirstPass) {
    plug(255, 255, 0x02);  // the second switch of stick A
    calibrate();
    EXPECT_EQ(int15.calls, 2);  // one pass: the inputs, then the switches
    EXPECT_EQ(settings.buttons, 0x02);
    EXPECT_EQ(settings.scale_x, 99);
    EXPECT_EQ(settings.centre_y, 126);
    EXPECT_EQ(screen_row(PROMPT_ROW), "");
}

TEST_F(JoystickTest, OtherKeysAreReadAndDroppedOneCharacterAPass) {
    plug(400, 300);
    key_at(100 * MS, key::A);
    key_at(200 * MS, key::RIGHT);        // an extended key: its two characters go in two passes
    stick_at(500 * MS, 400, 300, 0x04);  // stick B's first switch counts too
    const emu::TimeNs end = calibrate();
    EXPECT_GE(end, 500 * MS);
    EXPECT_EQ(settings.scale_x, 62);
    EXPECT_EQ(settings.scale_y, 84);
    bool key_left = true;
    run([&] {
        pc::Regs r;
        r.ax = 0x0B00;
        pc::int86(0x21, r);
        key_left = pc::low_byte(r.ax) != 0;
    });
    EXPECT_FALSE(key_left);
}

TEST_F(JoystickTest, WithNothingPluggedInOnlyEscGetsOut) {
    person_present = false;
    // An empty socket reads counts of 0 and no switch: the positions are 1 and the loop waits. So
    // does a machine without a game adapter, whose BIOS reads the same and only sets carry.
    for (const bool adapter : {true, false}) {
        app_load_image();
        m.bios().video().set_cursor(PROMPT_ROW, 0);
        if (!adapter)
            m.memory.write16(0x410, uint16_t(m.memory.read16(0x410) & ~emu::EQUIPMENT_GAME_ADAPTER));
        const emu::TimeNs start = m.now();
        key_at(start + 2000 * MS, key::ESC);
        const emu::TimeNs end = calibrate();
        EXPECT_GE(end, start + 2000 * MS) << adapter;
        EXPECT_EQ(screen_row(STATUS_ROW), "Joystick:   x=1 y=1") << adapter;
        EXPECT_EQ(settings.scale_x, 50) << adapter;
        EXPECT_EQ(settings.centre_y, 128) << adapter;
    }
}

TEST_F(JoystickTest, WithNothingPluggedInAndNoKeyToComeTheWaitNeverEnds) {
    person_present = false;
    EXPECT_THROW(calibrate(), emu::MachineFault);
}

TEST_F(JoystickTest, KeyboardOnlySetsTheDefaultsAndTouchesNothing) {
    plug(400, 300, 0x01);
    settings.keyboard_only = 0xFFFF;
    settings.pos_x = 7;
    calibrate();
    EXPECT_EQ(settings.pos_x, 128);
    EXPECT_EQ(settings.pos_y, 128);
    EXPECT_EQ(settings.centre_y, 128);
    EXPECT_EQ(settings.scale_x, 61);
    EXPECT_EQ(settings.scale_y, 61);
    EXPECT_EQ(int15.calls, 0);
    EXPECT_EQ(console, "");
    EXPECT_EQ(status_top_row, -1);  // the status block is placed later, by the main loop
}

// The switch byte the BIOS returns becomes the buttons, one bit each, set for pressed.
TEST_F(JoystickTest, SwitchByteBecomesTheButtons) {
    struct Case {
        uint8_t pressed;   // switches held at the port
        uint8_t al;        // what the BIOS returns for them
        uint16_t buttons;  // what the read makes of it
    };
    const Case cases[] = {
        {0x01, 0xE0, 1}, {0x00, 0xF0, 0}, {0x02, 0xD0, 2}, {0x08, 0x70, 8}, {0x0F, 0x00, 0x0F}};
    for (const Case& c : cases) {
        plug(100, 100, c.pressed);
        uint8_t al = 0;
        run([&] {
            pc::Regs r;
            r.ax = 0x8400;
            r.dx = 0;
            pc::int86(0x15, r);
            al = pc::low_byte(r.ax);
            app_read_joystick(100, 100);
        });
        EXPECT_EQ(al, c.al) << int(c.pressed);
        EXPECT_EQ(settings.buttons, c.buttons) << int(c.pressed);
    }
}

TEST_F(JoystickTest, ReadScalesTheCountsPlusOne) {
    struct Case {
        uint16_t x, y, scale_x, scale_y, pos_x, pos_y;
    };
    const Case cases[] = {
        {400, 300, 100, 100, 401, 301}, {400, 300, 50, 50, 201, 151},      {0, 0, 62, 84, 1, 1},
        {204, 204, 62, 84, 127, 172},   {65535, 65535, 99, 1, 64880, 656},  // a 32-bit product
    };
    for (const Case& c : cases) {
        plug(c.x, c.y);
        run([&] { app_read_joystick(c.scale_x, c.scale_y); });
        EXPECT_EQ(settings.pos_x, c.pos_x) << c.x << " at " << c.scale_x;
        EXPECT_EQ(settings.pos_y, c.pos_y) << c.y << " at " << c.scale_y;
    }
}

}  // namespace
