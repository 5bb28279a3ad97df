// The Tonalux card's register file as a program sees it through the ports: translated bases, the
// read-only revision, open-bus reads of the write-only registers, the probe registers of each
// preset, and the block interrupt's status, enable and acknowledge.
#include "emu/card/tonalux.h"

#include "support/machine_fixture.h"

namespace {

using emu::TonaluxCard;

// Tests that need one board put it in the fixture's machine with fit(). Those that loop over
// bases, revisions or presets build a new Machine for each case instead, so no earlier card is
// left answering on the ports.
class CardTest : public test::MachineTest {
  protected:
    TonaluxCard& fit(const emu::TonaluxSettings& s = {}) { return m.add_device<TonaluxCard>(m, s); }
    void out(uint16_t port, uint8_t v) { m.io.write(port, v); }
    uint8_t in(uint16_t port) { return m.io.read(port); }
};

TEST_F(CardTest, EveryRegisterMovesByTheBasesTranslateCode) {
    struct Case {
        uint16_t base, xlat, int_ctrl, sample_size;
    };
    // Each translate code is the base XOR 0x388, and the same code XORed into a default port gives
    // the moved one. For base 0x384 the code is 0x0C, so 0x0B8B becomes 0x0B87 and 0x8389 becomes
    // 0x8385.
    const Case cases[] = {{0x388, 0x0000, 0x0B8B, 0x8389},
                          {0x384, 0x000C, 0x0B87, 0x8385},
                          {0x38C, 0x0004, 0x0B8F, 0x838D},
                          {0x288, 0x0100, 0x0A8B, 0x8289}};
    for (const Case& c : cases) {
        emu::Machine machine(test::virtual_settings());
        emu::TonaluxSettings s;
        s.base = c.base;
        s.revision = 5;
        auto& card = machine.add_device<TonaluxCard>(machine, s);
        EXPECT_EQ(card.port_xlat(), c.xlat);
        EXPECT_EQ(machine.io.read(c.int_ctrl), 5 << 5) << std::hex << c.base;
        machine.io.write(c.sample_size, 0x04);
        EXPECT_EQ(machine.io.read(c.sample_size), 0x04) << std::hex << c.base;
        // At base 0x388 the code is 0 and the default ports are the card's own, so the open-bus
        // check holds only for a moved card.
        if (c.xlat != 0) {
            EXPECT_EQ(machine.io.read(0x0B8B), 0xFF) << "nothing at the default port of a moved card";
            EXPECT_EQ(machine.io.read(0x8389), 0xFF);
        }
        // The block flag, seen at the translated PORT_INT_STATUS.
        EXPECT_EQ(machine.io.read(uint16_t(TonaluxCard::PORT_INT_STATUS ^ c.xlat)), 0x00);
        EXPECT_EQ(machine.io.read(uint16_t(TonaluxCard::PORT_PROBE_FLAGS_B ^ c.xlat)), s.probe.flags_b);
    }
}

TEST_F(CardTest, RevisionBitsAreReadOnlyAndTheOthersReadBackAsWritten) {
    for (uint8_t revision = 0; revision < 8; ++revision) {
        emu::Machine machine(test::virtual_settings());
        emu::TonaluxSettings s;
        s.revision = revision;
        machine.add_device<TonaluxCard>(machine, s);
        const uint8_t v = machine.io.read(0x0B8B);
        EXPECT_EQ(v, revision << 5);
        // Flips just the three revision bits. With revision 5, v is 0xA0 and 0x40 is written, yet
        // the read must still give 0xA0.
        machine.io.write(0x0B8B, uint8_t(v ^ 0xE0));
        EXPECT_EQ(machine.io.read(0x0B8B), v) << "the detection's test: bits 5-7 do not follow";
        machine.io.write(0x0B8B, 0x1F);
        EXPECT_EQ(machine.io.read(0x0B8B), uint8_t((revision << 5) | 0x1F));
        // The low five bits go from 0x1F to 0x0A, so a write must clear bits as well as set them,
        // while the top three ones in 0xEA are dropped.
        machine.io.write(0x0B8B, 0xEA);
        EXPECT_EQ(machine.io.read(0x0B8B), uint8_t((revision << 5) | 0x0A));
    }
}

TEST_F(CardTest, WriteOnlyRegistersAndUndecodedPortsReadAsTheOpenBus) {
    fit();
    for (uint16_t port :
         {TonaluxCard::PORT_FILTER_CTRL, TonaluxCard::PORT_CROSS_CTRL, TonaluxCard::PORT_RATE_TIMER,
          TonaluxCard::PORT_BUFFER_COUNTER, TonaluxCard::PORT_TIMER_CTRL}) {
        // Neither 0x00 nor 0x5A equals the open-bus value, so a register that wrongly read back
        // its contents would show up.
        out(port, 0x00);
        EXPECT_EQ(in(port), 0xFF) << std::hex << port;
        out(port, 0x5A);
        EXPECT_EQ(in(port), 0xFF) << std::hex << port;
    }
    EXPECT_EQ(in(0x138A), 0xFF) << "counter 2 is not fitted";
    EXPECT_EQ(in(0x0B88), 0xFF);
    EXPECT_EQ(in(0x0388), 0xFF);
}

TEST_F(CardTest, ARevision0BoardHasNoProbeOrSampleSizeRegisters) {
    emu::TonaluxSettings s;
    emu::tonalux_apply_preset(s, emu::TonaluxPreset::Model0);
    fit(s);
    // Reading 0x00 rather than 0xFF proves the card is there, so the 0xFF reads below come from
    // absent registers and not from an absent card.
    EXPECT_EQ(in(0x0B8B), 0x00);
    out(TonaluxCard::PORT_SAMPLE_SIZE, 0x04);
    for (uint16_t port :
         {TonaluxCard::PORT_SAMPLE_SIZE, TonaluxCard::PORT_PROBE_ECHO, TonaluxCard::PORT_PROBE_FLAGS_A,
          TonaluxCard::PORT_PROBE_CODE, TonaluxCard::PORT_PROBE_FLAGS_B, TonaluxCard::PORT_PROBE_FLAGS_C})
        EXPECT_EQ(in(port), 0xFF) << std::hex << port;
}

TEST_F(CardTest, AnAbsentCardDecodesNothing) {
    emu::TonaluxSettings s;
    // "none" clears only the present flag and leaves the base at 0x388, so the ports read below
    // are ones a default card would answer.
    ASSERT_TRUE(emu::tonalux_parse_base("none", s));
    fit(s);
    EXPECT_EQ(in(0x0B8B), 0xFF);
    EXPECT_EQ(in(0x0B89), 0xFF);
}

// The detection's FeatureWord, decoded from the probe registers as the card layer reads them.
uint16_t probe_features(emu::Machine& machine, uint16_t xlat) {
    const uint8_t revision = uint8_t(machine.io.read(uint16_t(0x0B8B ^ xlat)) >> 5);
    // Leaves before touching the probe ports: a revision 0 board returns 0xFF there, which would
    // decode as feature bits.
    if (revision == 0) return 0x0008;
    uint16_t f = 0x0008 | 0x0480;
    machine.io.write(uint16_t(0x7F89 ^ xlat), revision);
    // The reply depends on the byte just written, so the write must come first. Only an even reply
    // sets 0x0010.
    if ((machine.io.read(uint16_t(0x7F89 ^ xlat)) & 1) == 0) f |= 0x0010;
    const uint8_t a = machine.io.read(uint16_t(0xFF8B ^ xlat));
    if ((a & 1) == 0) f |= 0x0002;
    if (a & 4) f |= 0x0004;
    // The low nibble lands in bits 11-14: a nibble of 2 adds 0x1000, as in model 2's 0x16C9.
    f = uint16_t(f | ((machine.io.read(uint16_t(0xFF88 ^ xlat)) & 0x0F) << 11));
    const uint8_t b = machine.io.read(uint16_t(0xEF8B ^ xlat));
    if (b & 8) f |= 0x0040;
    if (b & 4) f |= 0x0200;
    // Needs both 0x0004 and 0x0040 settled, so it follows the two flag reads. This bit is what
    // separates model 2 (0x0641) from model 3 (0x0640).
    if ((f & 0x0044) == 0x0040) f |= 0x0001;
    // Swaps 0x0008 and 0x0010 for 0x0020, so it must run after both could have been set. It turns
    // 0x16C9 into 0x16E1, and as none of these bits is in the 0x0641 mask, the model stays 2.
    if ((b & 3) == 2) f = uint16_t((f & 0xFFE7) | 0x0020);
    if (machine.io.read(uint16_t(0xF788 ^ xlat)) & 1) f |= 0x0100;
    return f;
}

int model_of(uint16_t features) {
    // The index is the model number, so the order matters. The unmatched preset's 0x04C9 masks to
    // 0x0441, which equals no entry and gives -1.
    const uint16_t values[] = {0x0000, 0x0600, 0x0641, 0x0640};
    for (int i = 0; i < 4; ++i)
        if ((features & 0x0641) == values[i]) return i;
    return -1;
}

TEST_F(CardTest, EachPresetDecodesToItsModelsFeatureWord) {
    struct Case {
        const char* name;
        emu::TonaluxPreset preset;
        uint16_t features;
        int model;
    };
    const Case cases[] = {
        {"0", emu::TonaluxPreset::Model0, 0x0008, 0},
        {"1", emu::TonaluxPreset::Model1, 0x079A, 1},
        {"2", emu::TonaluxPreset::Model2, 0x16C9, 2},
        {"2b", emu::TonaluxPreset::Model2B, 0x16E1, 2},
        {"3", emu::TonaluxPreset::Model3, 0x7ECC, 3},
        {"unmatched", emu::TonaluxPreset::Unmatched, 0x04C9, -1},
    };
    for (const Case& c : cases) {
        emu::TonaluxPreset preset;
        ASSERT_TRUE(emu::tonalux_preset_from_name(c.name, preset));
        EXPECT_EQ(preset, c.preset);
        for (const uint16_t base : {uint16_t(0x388), uint16_t(0x288)}) {
            emu::Machine machine(test::virtual_settings());
            emu::TonaluxSettings s;
            s.base = base;
            // Applied after the base is set, so the 0x288 pass also relies on a preset leaving the
            // base alone.
            emu::tonalux_apply_preset(s, c.preset);
            machine.add_device<TonaluxCard>(machine, s);
            const uint16_t f = probe_features(machine, uint16_t(base ^ 0x388));
            EXPECT_EQ(f, c.features) << c.name << std::hex << " base " << base;
            EXPECT_EQ(model_of(f), c.model) << c.name;
        }
    }
    emu::TonaluxSettings defaults;
    emu::Machine machine(test::virtual_settings());
    machine.add_device<TonaluxCard>(machine, defaults);
    EXPECT_EQ(probe_features(machine, 0), 0x16C9) << "the default board is the model-2 preset";
    emu::TonaluxPreset unused;
    EXPECT_FALSE(emu::tonalux_preset_from_name("4", unused));
}

TEST_F(CardTest, TheEchoRegisterReturnsTheLastByteWrittenXorTheBoardsCode) {
    emu::TonaluxSettings s;
    emu::tonalux_apply_preset(s, emu::TonaluxPreset::Model3);
    fit(s);
    out(TonaluxCard::PORT_PROBE_ECHO, 0x02);
    EXPECT_EQ(in(TonaluxCard::PORT_PROBE_ECHO), 0x03);
    // The second write shows that the reply follows the latest byte: with this board's code of 1,
    // 0x02 gives 0x03 and then 0xF0 gives 0xF1.
    out(TonaluxCard::PORT_PROBE_ECHO, 0xF0);
    EXPECT_EQ(in(TonaluxCard::PORT_PROBE_ECHO), 0xF1);
    out(TonaluxCard::PORT_PROBE_FLAGS_A, 0x00);
    EXPECT_EQ(in(TonaluxCard::PORT_PROBE_FLAGS_A), 0x05) << "the flags are constants";
}

TEST_F(CardTest, BaseSettingsParse) {
    struct Case {
        const char* text;
        bool ok;
        bool present;
        uint16_t base;
    };
    // Digits are hexadecimal with or without a prefix, in either case. A refused text such as
    // 0x380 must leave the settings at their defaults.
    const Case cases[] = {{"0x388", true, true, 0x388},  {"0x384", true, true, 0x384},
                          {"0x38c", true, true, 0x38C},  {"0X38C", true, true, 0x38C},
                          {"288", true, true, 0x288},    {"none", true, false, 0x388},
                          {"0x380", false, true, 0x388}, {"", false, true, 0x388}};
    for (const Case& c : cases) {
        // Fresh settings for each case, so that a refused text is compared with the defaults and
        // not with what the case before it stored.
        emu::TonaluxSettings s;
        EXPECT_EQ(emu::tonalux_parse_base(c.text, s), c.ok) << c.text;
        EXPECT_EQ(s.present, c.present) << c.text;
        EXPECT_EQ(s.base, c.base) << c.text;
    }
}

}  // namespace
