/*
 * Plays a script's key presses, joystick moves, shots and screen snapshots against machine time.
 * The timeline keeps a min-heap of queued events; take() removes the earliest and puts a repeated
 * key's next press back. The player's timer wakes fire(), which performs what is due and sets the
 * timer for the next event. Actions have to be sorted by time, since they are queued from the
 * front of the list.
 */
#include "host/script_player.h"

#include <algorithm>
#include <functional>

#include "emu/bios/bios.h"
#include "host/console/screen_text.h"
#include "host/joystick/joystick.h"

namespace host {

ScriptTimeline::ScriptTimeline(const Script& script) : script_(script) {
    if (!script_.actions.empty()) queue_from(0);
}

// Queues every action that starts at the same time as `action`, so that ties keep file order.
void ScriptTimeline::queue_from(size_t action) {
    const emu::TimeNs at = script_.actions[action].at_ns;
    for (next_action_ = action;
         next_action_ < script_.actions.size() && script_.actions[next_action_].at_ns == at; ++next_action_) {
        pending_.push_back({at, next_action_, 0});
        std::push_heap(pending_.begin(), pending_.end(), std::greater<>{});
    }
}

emu::TimeNs ScriptTimeline::next_time() const {
    return pending_.front().at_ns;
}

ScriptAction ScriptTimeline::take() {
    std::pop_heap(pending_.begin(), pending_.end(), std::greater<>{});
    const Pending p = pending_.back();
    pending_.pop_back();
    ScriptAction event = script_.actions[p.action];
    event.at_ns = p.at_ns;
    event.count = 1;
    // For a key with count 3 at time T, the presses come out at T, T plus one
    // SCRIPT_KEY_INTERVAL_NS and T plus two; each is pushed only when the one before it is taken.
    if (p.press + 1 < script_.actions[p.action].count) {
        pending_.push_back({p.at_ns + SCRIPT_KEY_INTERVAL_NS, p.action, p.press + 1});
        std::push_heap(pending_.begin(), pending_.end(), std::greater<>{});
    }
    // The next line's first event joins the queue once the queue reaches its time: it can come
    // before a repeated key's remaining presses but never before what is queued at an earlier time.
    if (next_action_ < script_.actions.size() &&
        (pending_.empty() || script_.actions[next_action_].at_ns <= pending_.front().at_ns))
        queue_from(next_action_);
    return event;
}

// timeline_ keeps a reference to script_ and the timer captures this, so script_ has to be
// initialised first and the player has to stay at one address.
ScriptPlayer::ScriptPlayer(emu::Machine& m, Script script, std::FILE* screen_log)
    : m_(m),
      script_(std::move(script)),
      timeline_(script_),
      screen_log_(screen_log),
      input_left_(script_.input_count),
      timer_(m.scheduler, "script", [this] { fire(); }) {
    if (!timeline_.done()) timer_.schedule_at(timeline_.next_time());
}

void ScriptPlayer::fire() {
    while (!timeline_.done() && timeline_.next_time() <= m_.now()) perform(timeline_.take());
    if (!timeline_.done()) timer_.schedule_at(timeline_.next_time());
}

void ScriptPlayer::perform(const ScriptAction& a) {
    switch (a.kind) {
        case ScriptAction::Kind::Key:
            // Presses arrive singly, so a key with count 3 lowers this by 3.
            --input_left_;
            m_.keyboard().press(a.key);
            break;
        case ScriptAction::Kind::Joy: {
            --input_left_;
            // Works on a copy of the port's present state, so fields not set here keep their
            // values.
            emu::JoystickPort joy = m_.bios().joystick;
            joy.attached = true;
            joy.axes[0] = a.joy_x;
            joy.axes[1] = a.joy_y;
            joy.switches_pressed = a.joy_buttons;
            set_joystick(m_, joy);
            break;
        }
        case ScriptAction::Kind::Shot:
            if (on_shot) on_shot(a.file);
            break;
        case ScriptAction::Kind::Screen:
            if (screen_log_) {
                const std::string shot = screen_snapshot(m_);
                std::fwrite(shot.data(), 1, shot.size(), screen_log_);
                std::fflush(screen_log_);
            }
            break;
    }
}

}  // namespace host
