/*
 * Passes keys one at a time from a queue to port 60h: press() starts the timer if the buffer is
 * empty, load_next() fills it and raises IRQ 1, and the port read empties it and times the next
 * load.
 */
#include "emu/keyboard.h"

#include "emu/machine.h"

namespace emu {

namespace {
constexpr TimeNs KEY_LOAD_DELAY_NS = 500'000;  // the 8042 hands over the next byte about 0.5 ms later
}

Keyboard::Keyboard(Machine& m) : m_(m), loader_(m.scheduler, "keyboard", [this] { load_next(); }) {
    m_.io.install(
        0x60, 0x60,
        [this](uint16_t) {
            const uint8_t scan = uint8_t(current_.bios_key >> 8);
            if (full_) {
                full_ = false;
                m_.raise_irq(1, false);  // reading the data port drops IRQ 1
                if (!queue_.empty()) loader_.schedule_at(m_.now() + KEY_LOAD_DELAY_NS);
            }
            // current_ outlives the read, so a second read gives the same code and current() still
            // returns this key.
            return current_.ctrl_break ? uint8_t(0x46) : scan;
        },
        nullptr);
    m_.io.install(
        0x64, 0x64, [this](uint16_t) { return uint8_t(full_ ? 0x1D : 0x1C); }, nullptr);
}

bool Keyboard::press(Keystroke key) {
    // The key in the output buffer is not counted: 16 can be outstanding, one loaded and 15
    // queued.
    if (queue_.size() >= QUEUE_KEYS) return false;
    queue_.push_back(key);
    if (on_press) on_press(key);
    m_.note_event();
    // A load already timed by a port read keeps its delay; while the buffer is full, that read
    // schedules the next.
    if (!full_ && loader_.due() == NEVER) loader_.schedule_at(m_.now());
    return true;
}

void Keyboard::load_next() {
    if (full_ || queue_.empty()) return;
    current_ = queue_.front();
    queue_.pop_front();
    full_ = true;
    m_.note_event();
    m_.raise_irq(1, true);
}

}  // namespace emu
