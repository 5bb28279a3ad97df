/*
 * Replays the program's mixer calls to find what the followed source's two inputs hold after each
 * one. mixer_steps hands each call to a MixerFollower: take stores it and picks the source, then
 * step reads both inputs of that source from what is held. The calls must be in time order, since
 * each builds on the state the earlier ones left.
 */
#include "host/plot/mixer_steps.h"

#include <array>

#include "emu/card/mixer_sources.h"

namespace host {

namespace {

// source_ starts at this same value in the class, so the two must change together.
constexpr int NO_SOURCE = -1;

using emu::TONALUX_MIXER_SOURCES;

int source_of_input(uint16_t input) {
    for (int s = 0; s < 8; ++s) {
        const emu::MixerSourceWiring& w = TONALUX_MIXER_SOURCES[s];
        // A source with a negative left_input is passed over.
        if (w.left_input >= 0 && (w.left_input == input || w.right_input == input)) return s;
    }
    return NO_SOURCE;
}

}  // namespace

bool MixerFollower::take(const MixerCall& c) {
    if (c.input >= inputs_.size()) return false;  // the driver refuses it and changes nothing
    const int source = source_of_input(c.input);
    InputState& held = inputs_[c.input];
    if (held.level == c.level && held.path_word == c.path_word && (source == NO_SOURCE || source == source_))
        return false;
    held = {c.level, c.path_word};
    if (source != NO_SOURCE) source_ = source;
    return true;
}

bool MixerFollower::step(emu::TimeNs at_ns, MixerStep& out) const {
    if (source_ == NO_SOURCE) return false;
    const InputState& left = inputs_.at(size_t(TONALUX_MIXER_SOURCES[source_].left_input));
    const InputState& right = inputs_.at(size_t(TONALUX_MIXER_SOURCES[source_].right_input));
    out = {at_ns, source_, left.level, right.level, (right.path_word & PLAY_ONLY_BIT) != 0};
    return true;
}

std::vector<MixerStep> mixer_steps(const std::vector<MixerCall>& calls) {
    MixerFollower mixer;
    std::vector<MixerStep> steps;
    for (const MixerCall& c : calls) {
        MixerStep step;
        if (!mixer.take(c) || !mixer.step(c.at_ns, step)) continue;
        if (!steps.empty()) {
            const MixerStep& last = steps.back();
            // A call that changes only other bits of the path word, say 0x40 to 0x41, passes take
            // but gives an equal step. The times differ, so operator== would not catch it.
            if (last.source == step.source && last.left_level == step.left_level &&
                last.right_level == step.right_level && last.right_play_only == step.right_play_only)
                continue;
        }
        steps.push_back(step);
    }
    return steps;
}

std::string mixer_source_title(int source) {
    if (source < 0 || source > 7) return "?";
    return std::to_string(source) + " " + TONALUX_MIXER_SOURCES[source].name;
}

}  // namespace host
