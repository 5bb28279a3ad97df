#include "host/plot/mixer_steps.h"

#include <array>

#include "emu/card/mixer_sources.h"

namespace host {

namespace {

constexpr uint16_t PLAY_ONLY_BIT = 0x40;
constexpr int NO_SOURCE = -1;

using emu::TONALUX_MIXER_SOURCES;

int source_of_input(uint16_t input) {
    for (int s = 0; s < 8; ++s) {
        const emu::MixerSourceWiring& w = TONALUX_MIXER_SOURCES[s];
        if (w.left_input >= 0 && (w.left_input == input || w.right_input == input)) return s;
    }
    return NO_SOURCE;
}

struct InputState {
    uint16_t level = 0;
    bool play_only = true;
};

}  // namespace

std::vector<MixerStep> mixer_steps(const std::vector<MixerCall>& calls) {
    std::array<InputState, 16> inputs{};
    std::vector<MixerStep> steps;
    for (const MixerCall& c : calls) {
        if (c.input >= inputs.size()) continue;  // the driver refuses it and changes nothing
        inputs[c.input] = {c.level, (c.path_word & PLAY_ONLY_BIT) != 0};
        const int source = source_of_input(c.input);
        if (source == NO_SOURCE) continue;
        const InputState& left = inputs[size_t(TONALUX_MIXER_SOURCES[source].left_input)];
        const InputState& right = inputs[size_t(TONALUX_MIXER_SOURCES[source].right_input)];
        const MixerStep step{c.at_ns, source, left.level, right.level, right.play_only};
        if (!steps.empty()) {
            const MixerStep& last = steps.back();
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
