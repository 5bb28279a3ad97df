/*
 * Runs program code on an emulated PC with sound hardware and reads back what it did. The
 * constructor connects the trace and the console text to the machine, run loads the image and
 * executes a part, and level_calls and screen_row then look at the recorded far calls and the text
 * screen.
 */
#include "support/sound_rig.h"

#include <stdexcept>

#include "app/settings.h"
#include "emu/bios/bios.h"
#include "emu/dos/dos.h"
#include "emu/program_runtime.h"

namespace test {

size_t CallRecorder::multiplex_calls() const {
    size_t n = 0;
    for (const SoftInt& s : soft_ints) n += s.n == 0x2F;
    return n;
}

SoundRig::SoundRig(const emu::SoundSettings& sound) : hw(emu::install_sound_hardware(m, sound)) {
    m.trace = &trace;
    m.dos().console().on_console_run = [this](const uint8_t* bytes, size_t n) {
        console.append(reinterpret_cast<const char*>(bytes), n);
    };
}

int SoundRig::run(const std::function<void()>& part) {
    emu::SeamBinding bind(m);
    app_load_image();
    return m.run_program(part).status;
}

void SoundRig::press_at(emu::TimeNs at, emu::Keystroke key) {
    key_timers_.push_back(
        std::make_unique<emu::Timer>(m.scheduler, "test key", [this, key] { m.keyboard().press(key); }));
    key_timers_.back()->schedule_at(at);
    if (at > last_key_at_) last_key_at_ = at;
    // Reads last_key_at_ when asked, so keys may be added in any order: with keys at 500 and then
    // 200, input may come before 500 but not from 500 on.
    m.input_may_come = [this] { return m.now() < last_key_at_; };
}

std::vector<LevelCall> SoundRig::level_calls() const {
    std::vector<LevelCall> calls;
    if (!hw.driver) return calls;
    // The trace holds every far call reported to it; only those whose target is entry 0 count.
    for (const CallRecorder::Call& c : trace.far_calls)
        if (c.target == hw.driver->entry(0)) calls.push_back({c.regs.bx, c.regs.cx, c.regs.dx});
    return calls;
}

std::string SoundRig::screen_row(int row) {
    std::string text;
    for (int col = 0; col < emu::SCREEN_COLS; ++col) text += char(m.bios().video().char_at(row, col));
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

emu::SoundSettings driver_absent() {
    emu::SoundSettings s;
    s.driver.loaded = false;
    return s;
}

emu::SoundSettings driver_version(const char* version) {
    emu::SoundSettings s;
    // Text that does not parse throws, so a mistyped version cannot pass as the default one.
    if (!emu::txsound_parse_version(version, s.driver.version)) throw std::invalid_argument(version);
    return s;
}

}  // namespace test
