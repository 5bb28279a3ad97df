// The keyboard's buffer between the keys pressed and the BIOS: it holds as many keys as a PC's, and a
// key pressed while it is full is dropped, so a key pressed after a flood reaches the program
// promptly instead of waiting behind all of it.
#include "pc/bios_keys.h"
#include "support/machine_fixture.h"

namespace {

class KeyboardTest : public test::MachineTest {};

TEST_F(KeyboardTest, AFloodOfKeysKeepsWhatTheBufferHoldsAndALaterKeyComesPromptly) {
    const struct {
        size_t flood;
        size_t kept;
    } cases[] = {
        {1, 1}, {emu::Keyboard::QUEUE_KEYS, emu::Keyboard::QUEUE_KEYS}, {5000, emu::Keyboard::QUEUE_KEYS}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flood);
        size_t kept = 0;
        for (size_t i = 0; i < c.flood; ++i) kept += m.keyboard().press(emu::Keystroke{pc::bios_key::UP});
        EXPECT_EQ(kept, c.kept) << "press() tells which keys were kept";
        // Esc comes once the keys kept have long reached the BIOS (half a millisecond each).
        const emu::TimeNs esc_at = m.now() + 50'000'000;
        press_at(esc_at, emu::Keystroke{pc::bios_key::ESC});
        size_t ups = 0;
        emu::TimeNs esc_read_at = -1;
        while (esc_read_at < 0) {
            pc::Regs r;
            r.ax = 0x0000;
            pc::int86(0x16, r);
            if (r.ax == pc::bios_key::UP)
                ++ups;
            else if (r.ax == pc::bios_key::ESC)
                esc_read_at = m.now();
            else
                ADD_FAILURE() << std::hex << r.ax;
        }
        EXPECT_EQ(ups, c.kept);
        // From its press to the program: the 8042's hand-over and the BIOS's INT 09h, no queue.
        EXPECT_LT(esc_read_at - esc_at, 100'000);
    }
}

}  // namespace
