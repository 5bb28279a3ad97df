// A fresh machine on a virtual clock, bound to the seam, with the console's bytes collected.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "emu/bios/bios.h"
#include "emu/dos/dos.h"
#include "emu/keyboard.h"
#include "emu/machine.h"
#include "emu/program_runtime.h"

namespace test {

inline emu::MachineSettings virtual_settings() {
    emu::MachineSettings s;
    s.clock = emu::ClockMode::Virtual;
    return s;
}

class MachineTest : public ::testing::Test {
  protected:
    explicit MachineTest(emu::MachineSettings s = virtual_settings()) : m(s), bind(m) {
        m.dos().console().on_console_run = [this](const uint8_t* bytes, size_t n) {
            console.append(reinterpret_cast<const char*>(bytes), n);
        };
        m.dos().start_program();
    }

    // Runs `body` as the program; returns its exit status.
    emu::Machine::ProgramEnd run(const std::function<void()>& body) { return m.run_program(body); }
    // Presses keys at a machine time (script style); input then "may come" until the last one.
    void press_at(emu::TimeNs at, emu::Keystroke key);
    // The screen row as text, trailing blanks removed.
    std::string screen_row(int row) const;

    emu::Machine m;
    emu::SeamBinding bind;
    std::string console;

  private:
    std::vector<std::unique_ptr<emu::Timer>> key_timers_;
    emu::TimeNs last_key_at_ = -1;
};

// A bare routine registered at a far address, counting its calls.
struct CountingRoutine {
    int calls = 0;
    pc::FarPtr at;
};

}  // namespace test
