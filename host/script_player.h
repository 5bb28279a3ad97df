// The script played on a machine: its events one at a time as machine time reaches them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "emu/machine.h"
#include "host/script.h"

namespace host {

// The script's events one at a time in the order they happen: each press of a repeated key on its
// own (count 1, at its time), lines in file order where times are equal.
class ScriptTimeline {
  public:
    explicit ScriptTimeline(const Script& script);
    bool done() const { return pending_.empty(); }
    emu::TimeNs next_time() const;  // of the next event; only when not done()
    ScriptAction take();            // the next event; only when not done()

  private:
    struct Pending {
        emu::TimeNs at_ns;
        size_t action;  // index into the actions, which is also file order among equal times
        int press;
        bool operator>(const Pending& o) const {
            return at_ns != o.at_ns ? at_ns > o.at_ns : action > o.action;
        }
    };
    void queue_from(size_t action);
    const Script& script_;
    size_t next_action_ = 0;        // the first action not yet queued
    std::vector<Pending> pending_;  // a min-heap on (time, action)
};

// Plays a script on a machine: one Timer walks the actions as machine time reaches them.
class ScriptPlayer {
  public:
    // `screen_log` may be null when the script takes no snapshots.
    ScriptPlayer(emu::Machine& m, Script script, std::FILE* screen_log);
    // Whether keys or joystick moves are still to come (what the virtual clock asks).
    bool input_to_come() const { return input_left_ > 0; }
    // Takes a shot's picture into the file it names.
    std::function<void(const std::string& file)> on_shot;

  private:
    void fire();
    void perform(const ScriptAction& a);
    emu::Machine& m_;
    Script script_;
    ScriptTimeline timeline_;
    std::FILE* screen_log_;
    uint64_t input_left_ = 0;
    emu::Timer timer_;
};

}  // namespace host
