// The program's table of each source's input pair and name, and the card's wiring of its sources
// that the host reads (the plot follows a source by it): one board, so one answer.
#include "app/mixer_routing.h"

#include <gtest/gtest.h>

#include <string>

#include "app/status.h"
#include "emu/card/mixer_sources.h"

namespace {

TEST(MixerRouting, TheProgramsPairsAreTheCardsWiring) {
    for (int source = 0; source < 8; ++source) {
        SCOPED_TRACE(source);
        const emu::MixerSourceWiring& card = emu::TONALUX_MIXER_SOURCES[source];
        EXPECT_EQ(MIXER_ROUTING[source][0], card.left_input);
        if (card.left_input >= 0) {
            EXPECT_EQ(MIXER_ROUTING[source][1], card.right_input);
        }
        EXPECT_EQ(std::string(MIXER_SOURCE_NAMES[source]), card.name);
    }
}

}  // namespace
