// The lower half of the picture: the two mixer levels the program set on its chosen source and the
// path of that source's right input, as a step line made from the driver calls.
//
// The source followed is the one whose input the latest call set, by the card's wiring of its
// sources into the mixer (emu/card/mixer_sources.h), which the program's own table of input pairs
// follows. Calls on inputs that belong to no source (the setup's preset of
// inputs 2 and 9) are kept in the series but followed by no step. An input never set reads as the
// card leaves it at power-on: level 0 on the play-only path.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "host/plot/series.h"

namespace host {

struct MixerStep {
    emu::TimeNs at_ns = 0;  // from here until the next step (or the end of the run)
    int source = 0;         // the mixer source 0-7
    uint16_t left_level = 0;
    uint16_t right_level = 0;
    bool right_play_only = true;
    bool operator==(const MixerStep&) const = default;
};

// The mixer as the program's calls leave it: what each input holds and which source is followed.
class MixerFollower {
  public:
    static constexpr uint16_t PLAY_ONLY_BIT = 0x40;  // of the path word; clear: play and record

    // Takes a call; false when it changes nothing: the input already holds that level and path
    // word and its source is the one followed (or it has none), or the driver refuses the input.
    // Leaving out such calls changes no step.
    bool take(const MixerCall& c);
    // The followed source's step as of the last call taken; none before a call on a source's input.
    bool step(emu::TimeNs at_ns, MixerStep& out) const;

  private:
    struct InputState {
        uint16_t level = 0;
        uint16_t path_word = PLAY_ONLY_BIT;  // at power-on: level 0 on the play-only path
    };
    std::array<InputState, 16> inputs_{};
    int source_ = -1;
};

// A step at each call that changes what the followed source's inputs hold, or which source that is.
std::vector<MixerStep> mixer_steps(const std::vector<MixerCall>& calls);

// The source's number and its name as the program's status line shows it ("5 Tonalux PCM").
std::string mixer_source_title(int source);

}  // namespace host
