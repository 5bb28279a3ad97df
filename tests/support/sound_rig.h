// A fresh machine with the sound hardware fitted and TXSOUND loaded as configured, a trace that
// records the program's software interrupts and far calls, and the console text the program wrote.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "emu/keyboard.h"
#include "emu/machine.h"
#include "emu/sound_setup.h"
#include "emu/trace.h"

namespace test {

struct CallRecorder : emu::TraceSink {
    struct Call {
        pc::FarPtr target;
        pc::Regs regs;
    };
    struct SoftInt {
        uint8_t n;
        pc::Regs regs;
    };
    std::vector<Call> far_calls;
    std::vector<SoftInt> soft_ints;

    void port_in(emu::TimeNs, uint16_t, uint8_t) override {}
    void port_out(emu::TimeNs, uint16_t, uint8_t) override {}
    void soft_int(emu::TimeNs, uint8_t n, const pc::Regs& regs) override { soft_ints.push_back({n, regs}); }
    void far_call(emu::TimeNs, pc::FarPtr target, const pc::Regs& regs) override {
        far_calls.push_back({target, regs});
    }
    void irq(emu::TimeNs, int) override {}
    void vector(emu::TimeNs, uint8_t, pc::FarPtr) override {}
    void exit(emu::TimeNs, int) override {}
    void clear() {
        far_calls.clear();
        soft_ints.clear();
    }
    size_t multiplex_calls() const;
};

// A mixer-level call as the driver received it.
struct LevelCall {
    uint16_t level, path, input;
    friend bool operator==(const LevelCall&, const LevelCall&) = default;
};

class SoundRig {
  public:
    explicit SoundRig(const emu::SoundSettings& sound = {});
    SoundRig(const SoundRig&) = delete;
    SoundRig& operator=(const SoundRig&) = delete;

    // Runs `part` as the program, freshly loaded, on this machine; returns its exit status.
    int run(const std::function<void()>& part);

    // A key pressed at machine time `at`; input may come until the last such key.
    void press_at(emu::TimeNs at, emu::Keystroke key);

    // The calls of the driver's entry 0 the program made, in order.
    std::vector<LevelCall> level_calls() const;
    // Row `row` of the text screen, trailing blanks dropped.
    std::string screen_row(int row);

    emu::Machine m;
    emu::SoundHardware hw;
    CallRecorder trace;
    std::string console;

  private:
    std::vector<std::unique_ptr<emu::Timer>> key_timers_;
    emu::TimeNs last_key_at_ = -1;
};

emu::SoundSettings driver_absent();
emu::SoundSettings driver_version(const char* version);

}  // namespace test
