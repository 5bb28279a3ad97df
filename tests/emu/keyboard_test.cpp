// The keyboard controller's ports as the BIOS's INT 09h handler reads them (interrupts stay off
// here, so no handler takes the keys first).
#include "support/machine_fixture.h"

namespace {

class KeyboardTest : public test::MachineTest {
  protected:
    uint8_t status() { return m.io.read(0x64); }
    uint8_t data() { return m.io.read(0x60); }
};

TEST_F(KeyboardTest, EachKeyFillsTheOutputBufferAndTheNextComesHalfAMillisecondAfterTheRead) {
    constexpr uint8_t FULL = 0x1D, EMPTY = 0x1C;
    EXPECT_EQ(status(), EMPTY);
    m.keyboard().press({0x1E61});  // a
    m.keyboard().press({0x3062});  // b
    m.advance(1);
    EXPECT_EQ(status(), FULL);
    EXPECT_EQ(data(), 0x1E);
    EXPECT_EQ(status(), EMPTY) << "reading the data port empties the buffer";
    m.advance(499'000);
    EXPECT_EQ(status(), EMPTY) << "the controller hands over the next byte about 0.5 ms later";
    m.advance(1'000);
    EXPECT_EQ(status(), FULL);
    EXPECT_EQ(data(), 0x30);
    m.advance(1'000'000);
    EXPECT_EQ(status(), EMPTY);
}

TEST_F(KeyboardTest, CtrlBreakReadsAsTheScrollLockKeysScanCode) {
    m.keyboard().press({0x0000, true});
    m.advance(1);
    EXPECT_EQ(data(), 0x46);
    EXPECT_TRUE(m.keyboard().current().ctrl_break);
}

}  // namespace
