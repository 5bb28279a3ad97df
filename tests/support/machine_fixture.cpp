/*
 * Queues key presses on the machine's clock and reads rows of its text screen back, for the tests
 * built on the fixture.
 */
#include "support/machine_fixture.h"

namespace test {

void MachineTest::press_at(emu::TimeNs at, emu::Keystroke key) {
    key_timers_.push_back(
        std::make_unique<emu::Timer>(m.scheduler, "test key", [this, key] { m.keyboard().press(key); }));
    key_timers_.back()->schedule_at(at);
    // Keys may be queued in any order: 50 then 20 leaves 50.
    if (at > last_key_at_) last_key_at_ = at;
    m.input_may_come = [this] { return m.now() < last_key_at_; };
}

std::string MachineTest::screen_row(int row) const {
    std::string s;
    for (int c = 0; c < emu::SCREEN_COLS; ++c) s.push_back(char(m.bios().video().char_at(row, c)));
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

}  // namespace test
