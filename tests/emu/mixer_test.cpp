/*
 * Drives an emulated mixer through port writes on a bus of its own and checks the result through
 * port reads, the level and path accessors and the inputs array. The port at 0788h selects an
 * input, and the level port 0789h and path port 078Bh then act on that input, so the select has to
 * be written first. The mixer must be installed on the bus before a port reaches it, and the code
 * given to install moves all three ports together.
 */
#include "emu/card/mixer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using emu::Mixer;
using emu::MixerPath;

TEST(Mixer, PowersOnSilentOnPlayOnly) {
    emu::IoBus bus;
    Mixer mixer;
    mixer.install(bus, 0);
    for (int input = 0; input < Mixer::INPUTS; ++input) {
        EXPECT_EQ(mixer.level(input), 0) << input;
        EXPECT_EQ(mixer.path(input), MixerPath::PlayOnly) << input;
    }
    EXPECT_EQ(bus.read(0x0788), 0x00);
    EXPECT_EQ(bus.read(0x0789), 0x00);
    // Bit 6 set means play only, so the path register of a silent mixer reads 40h, not 0.
    EXPECT_EQ(bus.read(0x078B), 0x40);
}

TEST(Mixer, RegistersActOnTheSelectedInputAndReadBack) {
    emu::IoBus bus;
    Mixer mixer;
    mixer.install(bus, 0);
    bus.write(0x0788, 13);
    bus.write(0x0789, 65);
    bus.write(0x078B, 0x00);
    bus.write(0x0788, 6);
    bus.write(0x0789, 87);
    bus.write(0x078B, 0xFF);  // only bit 6 is the path

    EXPECT_EQ(mixer.level(13), 65);
    EXPECT_EQ(mixer.path(13), MixerPath::PlayRecord);
    EXPECT_EQ(mixer.level(6), 87);
    EXPECT_EQ(mixer.path(6), MixerPath::PlayOnly);
    EXPECT_EQ(bus.read(0x0789), 87);
    EXPECT_EQ(bus.read(0x078B), 0x40);
    // Selecting 13 again must bring back 65 and 00h: the two registers show the selected input's
    // own state, not the last value written.
    bus.write(0x0788, 13);
    EXPECT_EQ(bus.read(0x0789), 65);
    EXPECT_EQ(bus.read(0x078B), 0x00);
    for (int input : {0, 5, 7, 12, 14, 15}) EXPECT_EQ(mixer.level(input), 0) << input;
    // The same, as the analogue stage reads it.
    EXPECT_EQ(mixer.inputs()[13].level, 65);
    EXPECT_FALSE(mixer.inputs()[13].play_only);
    EXPECT_EQ(mixer.inputs()[6].level, 87);
    EXPECT_TRUE(mixer.inputs()[6].play_only);
}

TEST(Mixer, SelectKeepsFourBitsAndLevelsAreClampedTo100) {
    emu::IoBus bus;
    Mixer mixer;
    mixer.install(bus, 0);
    // F3h keeps only its low four bits, so input 3 is selected and the levels below land there.
    bus.write(0x0788, 0xF3);
    EXPECT_EQ(bus.read(0x0788), 0x03);
    // The 50 after FFh shows that a clamped level does not stop a later one from being taken as
    // written.
    const struct { uint8_t written, kept; } cases[] = {{0, 0}, {100, 100}, {101, 100}, {0xFF, 100}, {50, 50}};
    for (const auto& c : cases) {
        bus.write(0x0789, c.written);
        EXPECT_EQ(mixer.level(3), c.kept) << int(c.written);
        EXPECT_EQ(bus.read(0x0789), c.kept) << int(c.written);
    }
}

TEST(Mixer, SitsAtTheTranslatedPortsOnly) {
    // A card at base 288h: translate code 0100h.
    emu::IoBus bus;
    Mixer mixer;
    mixer.install(bus, 0x0100);
    bus.write(0x0688, 9);
    bus.write(0x0689, 42);
    bus.write(0x068B, 0x00);
    EXPECT_EQ(mixer.level(9), 42);
    EXPECT_EQ(mixer.path(9), MixerPath::PlayRecord);
    EXPECT_EQ(bus.read(0x0788), emu::OPEN_BUS);
    EXPECT_EQ(bus.read(0x068A), emu::OPEN_BUS);  // no register between level and path
    // With the translate code in force, the untranslated level port belongs to nobody, so 77 must
    // not reach input 9.
    bus.write(0x0789, 77);
    EXPECT_EQ(mixer.level(9), 42);
}

TEST(Mixer, ReportsEachRealChangeBeforeItHappens) {
    emu::IoBus bus;
    Mixer mixer;
    mixer.install(bus, 0);
    std::vector<std::pair<int, int>> seen;  // input, level before the change
    // The callback reads the level itself, so it gets the old value only if the mixer calls it
    // before storing the new one.
    mixer.before_change = [&](int input) { seen.emplace_back(input, mixer.level(input)); };
    bus.write(0x0788, 2);
    bus.write(0x0789, 100);
    bus.write(0x0789, 100);   // no change
    bus.write(0x0789, 200);   // clamped to 100: no change
    bus.write(0x078B, 0x40);  // already play only
    bus.write(0x078B, 0x00);
    // Of the writes above, only 0 to 100 and the path change count; selecting an input is not
    // reported either. The second entry holds 100 because the level had already changed by then.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], std::make_pair(2, 0));
    EXPECT_EQ(seen[1], std::make_pair(2, 100));
}

TEST(Mixer, ResetRestoresPowerOnState) {
    emu::IoBus bus;
    Mixer mixer;
    mixer.install(bus, 0);
    // Input 15 stays selected up to the reset, so the check for 0 shows that the selection is
    // cleared along with the levels and paths.
    bus.write(0x0788, 15);
    bus.write(0x0789, 90);
    bus.write(0x078B, 0);
    mixer.reset();
    EXPECT_EQ(mixer.selected(), 0);
    EXPECT_EQ(mixer.level(15), 0);
    EXPECT_EQ(mixer.path(15), MixerPath::PlayOnly);
}

}  // namespace
