#include <gtest/gtest.h>

#include "emu/bios/bios.h"
#include "support/machine_fixture.h"

namespace {

using test::MachineTest;

constexpr emu::TimeNs MS = 1'000'000;

pc::Regs joystick_call(uint16_t function, uint8_t al = 0x5A) {
    pc::Regs r;
    r.ax = uint16_t(0x8400 | al);
    r.bx = 0x1111;
    r.cx = 0x2222;
    r.dx = function;
    r.flags = 0;
    pc::int86(0x15, r);
    return r;
}

emu::JoystickPort stick(uint16_t ax, uint16_t ay, uint16_t bx, uint16_t by, uint8_t pressed) {
    emu::JoystickPort p;
    p.attached = true;
    p.axes[0] = ax;
    p.axes[1] = ay;
    p.axes[2] = bx;
    p.axes[3] = by;
    p.switches_pressed = pressed;
    return p;
}

class JoystickServiceTest : public MachineTest {};

TEST_F(JoystickServiceTest, AStickPluggedInReadsItsCountsAndSwitches) {
    m.bios().joystick = stick(400, 300, 17, 0, 0x05);  // A1 and B1 held
    pc::Regs inputs, switches;
    run([&] {
        inputs = joystick_call(1);
        switches = joystick_call(0);
    });
    EXPECT_EQ(inputs.ax, 400);
    EXPECT_EQ(inputs.bx, 300);
    EXPECT_EQ(inputs.cx, 17);
    EXPECT_EQ(inputs.dx, 0);
    EXPECT_FALSE(inputs.flags & pc::FLAG_CARRY);
    EXPECT_EQ(switches.ax, 0x84A0);  // bits 4-7: 0 for pressed (A1, B1); AH kept, low bits clear
    EXPECT_EQ(switches.bx, 0x1111);  // nothing else touched
    EXPECT_EQ(switches.dx, 0);
    EXPECT_FALSE(switches.flags & pc::FLAG_CARRY);
}

TEST_F(JoystickServiceTest, AnEmptySocketReadsAsAbsentInputsAndReleasedSwitches) {
    // Whatever was last set, an unplugged stick's one-shots never end: the BIOS gives up with 0.
    m.bios().joystick = stick(400, 300, 200, 200, 0x0F);
    m.bios().joystick.attached = false;
    pc::Regs inputs, switches;
    run([&] {
        inputs = joystick_call(1);
        switches = joystick_call(0);
    });
    EXPECT_EQ(inputs.ax, 0);
    EXPECT_EQ(inputs.bx, 0);
    EXPECT_EQ(inputs.cx, 0);
    EXPECT_EQ(inputs.dx, 0);
    EXPECT_FALSE(inputs.flags & pc::FLAG_CARRY);
    EXPECT_EQ(pc::low_byte(switches.ax), 0xF0);
    EXPECT_FALSE(switches.flags & pc::FLAG_CARRY);
}

TEST_F(JoystickServiceTest, OtherSubfunctionsAreRefused) {
    m.bios().joystick = stick(1, 2, 3, 4, 0);
    pc::Regs r;
    run([&] { r = joystick_call(2, 0x33); });
    EXPECT_TRUE(r.flags & pc::FLAG_CARRY);
    EXPECT_EQ(r.ax, 0x8633);
    EXPECT_EQ(r.bx, 0x1111);
}

class NoGameAdapterTest : public MachineTest {
  protected:
    static emu::MachineSettings without_adapter() {
        emu::MachineSettings s = test::virtual_settings();
        s.game_adapter = false;
        return s;
    }
    NoGameAdapterTest() : MachineTest(without_adapter()) {}
};

TEST_F(NoGameAdapterTest, WithoutAGameAdapterTheBusFloatsAndCarryIsSet) {
    m.bios().joystick = stick(400, 300, 10, 10, 0x01);  // even if a source sets a stick
    pc::Regs inputs, switches, equipment;
    run([&] {
        inputs = joystick_call(1);
        switches = joystick_call(0);
        pc::int86(0x11, equipment);
    });
    EXPECT_TRUE(inputs.flags & pc::FLAG_CARRY);
    EXPECT_EQ(inputs.ax, 0);
    EXPECT_EQ(inputs.bx, 0);
    EXPECT_EQ(inputs.cx, 0);
    EXPECT_EQ(inputs.dx, 0);
    EXPECT_TRUE(switches.flags & pc::FLAG_CARRY);
    EXPECT_EQ(switches.ax, 0x84F0);  // no switch reads pressed
    EXPECT_FALSE(equipment.ax & emu::EQUIPMENT_GAME_ADAPTER);
}

TEST_F(JoystickServiceTest, TheEquipmentWordReportsTheAdapter) {
    pc::Regs equipment;
    run([&] { pc::int86(0x11, equipment); });
    EXPECT_TRUE(equipment.ax & emu::EQUIPMENT_GAME_ADAPTER);
}

// A program reading the stick in a loop waits for the person: in virtual time the clock jumps from
// event to event and the loop sees the move when it happens.
TEST_F(JoystickServiceTest, ALoopOfReadsWaitsForTheNextMove) {
    m.bios().joystick = stick(204, 204, 0, 0, 0);
    emu::Timer move(m.scheduler, "stick moved", [this] {
        m.bios().joystick.axes[0] = 300;
        m.note_event();
    });
    move.schedule_at(2000 * MS);
    m.input_may_come = [this] { return m.now() < 2000 * MS; };
    int reads = 0;
    emu::TimeNs seen_at = 0;
    run([&] {
        while (joystick_call(1).ax != 300) ++reads;
        seen_at = m.now();
    });
    EXPECT_GE(seen_at, 2000 * MS);
    EXPECT_LT(seen_at, 2001 * MS);
    EXPECT_LT(reads, 200);  // about one read per clock tick, not one per microsecond
}

// Reading the inputs and then the switches once is no wait: with no input to come it goes on.
TEST_F(JoystickServiceTest, OneReadOfInputsAndSwitchesIsNoWait) {
    m.bios().joystick = stick(204, 204, 0, 0, 0);
    emu::TimeNs took = -1;
    run([&] {
        const emu::TimeNs start = m.now();
        joystick_call(1);
        joystick_call(0);
        took = m.now() - start;
    });
    EXPECT_LT(took, 1 * MS);
}

}  // namespace
