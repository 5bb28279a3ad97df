// Card detection on a machine: the bases and their translate codes, the revision test, the feature
// probe and the model table, the driver's DMA channel and IRQ, and the choice of the shadow.
#include <gtest/gtest.h>

#include "card/layer.h"
#include "support/card_rig.h"

namespace {

using test::CardRig;
using test::CardRigSettings;

// Both failures are negative, while a found card gives zero or more, so a sign test tells them
// apart.
constexpr int32_t NO_CARD = -1;
constexpr int32_t NO_MODEL = -2;

// Model in the high word, revision in bits 8-15: model 2 with revision 3 is 0x00020300. Model 0
// with revision 0 gives 0, which still counts as found.
int32_t found(uint16_t model, uint16_t revision) {
    return int32_t((uint32_t(model) << 16) | (revision << 8));
}

// Works out the port without PortXlat, so the trace can be checked independently of the code under
// test. For base 0x288, 0x288 ^ 0x388 is 0x100, which turns 0x0B8B into 0x0A8B.
uint16_t int_ctrl_port(uint16_t base) {
    return uint16_t(0x0B8B ^ base ^ 0x388);
}

struct BaseCase {
    uint16_t base;
    uint16_t xlat;
    uint16_t int_ctrl_at;
    uint16_t sample_size_at;
};

class DetectAtBase : public ::testing::TestWithParam<BaseCase> {};

// Runs a full search with the card at one base and checks the accepted result, the translated
// ports and the probing order.
TEST_P(DetectAtBase, SearchFindsTheCardAfterProbingTheBasesBeforeIt) {
    const BaseCase c = GetParam();
    CardRig rig(test::card_at(c.base));
    EXPECT_EQ(card_find(0), found(2, 3));
    EXPECT_EQ(PortXlat, c.xlat);
    EXPECT_EQ(FeatureWord, 0x16C9);
    EXPECT_EQ(card_port(PORT_INT_CTRL), c.int_ctrl_at);
    EXPECT_EQ(card_port(PORT_SAMPLE_SIZE), c.sample_size_at);

    // Each base's revision register is read first, in search order, up to the card's.
    std::vector<uint16_t> probed;
    // Writes are skipped, and repeated reads at one base count once, because the revision test
    // reads an answering card's register again after flipping it.
    for (const test::PortAccess& a : rig.trace.ports)
        for (uint16_t base : CARD_BASES)
            if (!a.write && a.port == int_ctrl_port(base) && (probed.empty() || probed.back() != base))
                probed.push_back(base);
    // The list stops at the card's base, so a search that went on to later bases after accepting
    // the card would fail.
    std::vector<uint16_t> expected;
    for (uint16_t base : CARD_BASES) {
        expected.push_back(base);
        if (base == c.base) break;
    }
    EXPECT_EQ(probed, expected);
}

INSTANTIATE_TEST_SUITE_P(EveryBase, DetectAtBase,
                         ::testing::Values(BaseCase{0x388, 0x0000, 0x0B8B, 0x8389},
                                           BaseCase{0x384, 0x000C, 0x0B87, 0x8385},
                                           BaseCase{0x38C, 0x0004, 0x0B8F, 0x838D},
                                           BaseCase{0x288, 0x0100, 0x0A8B, 0x8289}));

// The untouched ports must be checked before the second card_find, which probes 0x288 on purpose.
// The failed first call also leaves PortXlat at 0.
TEST(Detect, AGivenBaseIsTheOnlyOneProbed) {
    CardRig rig(test::card_at(0x288));
    EXPECT_EQ(card_find(0x388), NO_CARD);
    for (uint16_t base : {uint16_t(0x384), uint16_t(0x38C), uint16_t(0x288)})
        EXPECT_FALSE(rig.trace.touched(int_ctrl_port(base))) << base;
    EXPECT_EQ(PortXlat, 0);
    EXPECT_EQ(card_find(0x288), found(2, 3));
    EXPECT_EQ(PortXlat, 0x0100);
}

// The probe answers and the FeatureWord and model they give.
struct FeatureCase {
    // Becomes the test's name suffix, so it has to be unique and made of letters, digits or
    // underscores.
    const char* name;
    uint8_t revision;
    emu::TonaluxProbe probe;  // echo XOR, flags A, code, flags B, flags C
    uint16_t features;
    int32_t result;
};

class FeatureProbe : public ::testing::TestWithParam<FeatureCase> {};

// Runs the feature probe directly first, then through card_probe_base, so the computed word is
// checked even for a board that no model matches.
TEST_P(FeatureProbe, BoardGivesItsFeatureWordAndModel) {
    const FeatureCase c = GetParam();
    CardRigSettings s;
    s.card.revision = c.revision;
    s.card.probe = c.probe;
    CardRig rig(s);
    // Code 0 belongs to base 0x388. It is set by hand because the direct call below runs before
    // any base probe on this rig.
    probe_xlat = 0;
    if (c.revision != 0) {
        EXPECT_EQ(card_probe_features(c.revision), c.features);
    }
    // Drops the port accesses of the direct call, so the checks below see just those made by
    // card_probe_base.
    rig.trace.clear();
    EXPECT_EQ(card_probe_base(0x388), c.result);
    if (c.result >= 0) {
        EXPECT_EQ(FeatureWord, c.features);
    } else {
        EXPECT_EQ(FeatureWord, 0xFFFF) << "a card that matches no model is not accepted";
        EXPECT_EQ(PortXlat, 0);
    }
    const bool probed = rig.trace.touched(PORT_PROBE_ECHO) || rig.trace.touched(PORT_PROBE_FLAGS_A) ||
                        rig.trace.touched(PORT_PROBE_CODE) || rig.trace.touched(PORT_PROBE_FLAGS_B) ||
                        rig.trace.touched(PORT_PROBE_FLAGS_C);
    // Revision 0 is accepted with feature word 0x0008 without touching any probe port.
    EXPECT_EQ(probed, c.revision != 0);
    if (c.revision != 0) {
        // The revision goes to the echo port exactly once; the board's echo XOR then decides which
        // bits read back changed.
        EXPECT_EQ(rig.trace.writes_to(PORT_PROBE_ECHO), std::vector<uint8_t>{c.revision});
    }
}

// Model2 and Model2FlagsB0E differ in flags B alone. That takes the word from 0x16C9 to 0x16E1,
// bit 3 off and bit 5 on, and the model stays 2.
INSTANTIATE_TEST_SUITE_P(
    WorkedBoards, FeatureProbe,
    ::testing::Values(FeatureCase{"Revision0", 0, {0, 0, 0, 0, 0}, 0x0008, found(0, 0)},
                      // Echo bit 0 reads 1 (3 XOR 0), flags A 01, code 02, flags B 0C, flags C bit 0 clear.
                      FeatureCase{"Model2", 3, {0x00, 0x01, 0x02, 0x0C, 0x00}, 0x16C9, found(2, 3)},
                      // Flags B 0E: bits 0-1 read 2, so bits 3 and 4 are cleared and bit 5 set.
                      FeatureCase{"Model2FlagsB0E", 3, {0x00, 0x01, 0x02, 0x0E, 0x00}, 0x16E1, found(2, 3)},
                      // Echo bit 0 reads 0 (1 XOR 1), flags A 00, code 00, flags B 04, flags C bit 0 set.
                      FeatureCase{"Model1", 1, {0x01, 0x00, 0x00, 0x04, 0x01}, 0x079A, found(1, 1)},
                      // Flags B 06 with echo bit 0 reading 0: both bits 3 and 4 are cleared again.
                      FeatureCase{"Model1FlagsB06", 1, {0x01, 0x00, 0x00, 0x06, 0x00}, 0x06A2, found(1, 1)},
                      // Echo bit 0 reads 1 (2 XOR 1), flags A 05, code 0F, flags B 0D.
                      FeatureCase{"Model3", 2, {0x01, 0x05, 0x0F, 0x0D, 0x00}, 0x7ECC, found(3, 2)},
                      // Flags B bit 2 clear: no model matches.
                      FeatureCase{"NoModel", 1, {0x00, 0x01, 0x00, 0x08, 0x00}, 0x04C9, NO_MODEL}),
    [](const ::testing::TestParamInfo<FeatureCase>& param) { return std::string(param.param.name); });

// A board that answers but matches no model must not end the search: the accepted result and
// translate code both come from the second board at 0x384.
TEST(Detect, ABaseWithAnUnmatchedCardFailsAndTheSearchGoesOn) {
    CardRigSettings s;
    emu::tonalux_apply_preset(s.card, emu::TonaluxPreset::Unmatched);
    CardRig rig(s);
    emu::TonaluxSettings second;
    second.base = 0x384;
    second.dma_channel = 6;
    rig.m.add_device<emu::TonaluxCard>(rig.m, second);  // a model 2 board at the next base
    EXPECT_EQ(card_find(0), found(2, 3));
    EXPECT_EQ(PortXlat, 0x000C);
    EXPECT_EQ(FeatureWord, 0x16C9);
    EXPECT_TRUE(rig.trace.touched(PORT_PROBE_FLAGS_B)) << "the first board was probed";
}

// The top three bits of the register hold revision 3, so writing 0x05 reads back as 0x65. The test
// writes 0x65 ^ 0xE0 = 0x85, finds the revision bits unmoved, and puts 0x65 back so the low enable
// bits survive.
TEST(Detect, TheRevisionTestRestoresTheRegisterItFlips) {
    CardRig rig;
    rig.m.io.write(0x0B8B, 0x05);  // some interrupt enables already on
    ASSERT_EQ(card_find(0x388), found(2, 3));
    EXPECT_EQ(rig.trace.writes_to(0x0B8B), (std::vector<uint8_t>{0x65 ^ 0xE0, 0x65}));
    EXPECT_EQ(rig.card->int_ctrl(), 0x65);
    // The bound covers one recovery delay plus two port accesses, the read back and the restoring
    // write.
    EXPECT_GE(rig.trace.gap_between_writes(0x0B8B),
              2 * rig.m.settings().io_cost_ns + rig.m.settings().io_delay_ns)
        << "a recovery wait lies between the flip and the read back";
}

// Reading 0xFF ends the probe of a base after one read, before the flip, so nothing is written to
// a port where no card answers.
TEST(Detect, APortReadingFFIsNoCardAndIsNotWritten) {
    CardRigSettings s;
    s.card.present = false;
    CardRig rig(s);
    EXPECT_EQ(card_find(0), NO_CARD);
    for (uint16_t base : CARD_BASES) {
        EXPECT_EQ(rig.trace.reads_of(int_ctrl_port(base)), 1u);
        EXPECT_TRUE(rig.trace.writes_to(int_ctrl_port(base)).empty());
    }
}

// The flipped 0x85 reads back as 0x85 here, while a card would still show its own revision bits.
// The device gets its 0x65 back, and the feature probe is never started.
TEST(Detect, ARegisterWhoseRevisionBitsFollowTheWriteIsNoCard) {
    CardRigSettings s;
    s.card.present = false;
    CardRig rig(s);
    // Some other device latching every bit of the port.
    uint8_t latch = 0x65;
    rig.m.io.install(
        0x0B8B, 0x0B8B, [&](uint16_t) { return latch; }, [&](uint16_t, uint8_t v) { latch = v; });
    EXPECT_EQ(card_probe_base(0x388), NO_CARD);
    EXPECT_EQ(latch, 0x65) << "the register keeps its first value";
    EXPECT_EQ(FeatureWord, 0xFFFF);
    EXPECT_FALSE(rig.trace.touched(PORT_PROBE_ECHO));
}

TEST(Detect, WithoutTheDriverNoBaseIsProbedAndTheDefaultsStay) {
    CardRig rig(test::without_driver());
    const pc::FarPtr shadow = card_init();
    EXPECT_EQ(shadow, pc::data_address(LOCAL_SHADOW_OFFSET));
    EXPECT_EQ(card_find(0), NO_CARD);
    for (const test::PortAccess& a : rig.trace.ports) ADD_FAILURE() << "port " << a.port << " touched";
    EXPECT_EQ(PortXlat, 0);
    EXPECT_EQ(FeatureWord, 0xFFFF);
    EXPECT_EQ(layer.dma_channel, 1);
    EXPECT_EQ(layer.irq, 7);
}

// The values 3 and 5 differ from the defaults 1 and 7, so they can only have come from the driver;
// a failed search does not undo them.
TEST(Detect, WithTheDriverButNoCardTheDriversChannelAndLineAreKept) {
    CardRigSettings s;
    s.card.present = false;
    s.card.dma_channel = 3;
    s.card.irq = 5;
    CardRig rig(s);
    card_init();
    EXPECT_EQ(layer.dma_channel, 3);
    EXPECT_EQ(layer.irq, 5);
    EXPECT_EQ(FeatureWord, 0xFFFF);
    EXPECT_EQ(PortXlat, 0);
}

// An accepted card makes later card_init calls return the same shadow with no port access and no
// software interrupt.
TEST(Detect, CardInitSearchesOnlyUntilACardIsAccepted) {
    CardRig rig;
    const pc::FarPtr first = card_init();
    ASSERT_EQ(FeatureWord, 0x16C9);
    rig.trace.clear();
    EXPECT_EQ(card_init(), first);
    EXPECT_TRUE(rig.trace.ports.empty());
    EXPECT_TRUE(rig.trace.soft_ints.empty()) << "neither the driver is asked again";

    // The second machine starts the layer afresh; otherwise the card accepted above would stop
    // this search from running.
    CardRigSettings none;
    none.card.present = false;
    CardRig empty(none);
    card_init();
    empty.trace.clear();
    card_init();
    EXPECT_EQ(empty.trace.reads_of(0x0B8B), 1u) << "after a failed search the next init searches again";
}

// The block is filled with 0xAA first, so the zeros expected below must have been written by
// card_select_shadow and not merely found in fresh memory.
TEST(Shadow, FreshLocalShadowIsMarkedAtTwelveAndEighteenAndZeroElsewhere) {
    CardRig rig(test::without_driver());
    const uint32_t at = pc::linear(pc::data_address(LOCAL_SHADOW_OFFSET));
    for (uint16_t i = 0; i < SHADOW_BYTES; ++i) rig.m.memory.write8(at + i, 0xAA);  // whatever was there
    EXPECT_EQ(card_select_shadow(), pc::data_address(LOCAL_SHADOW_OFFSET));
    EXPECT_EQ(layer.local_shadow, layer.shadow);
    for (uint16_t i = 0; i < SHADOW_BYTES; ++i) {
        const uint8_t expected = i == 12 ? 0x31 : i == 18 ? 0x09 : 0x00;
        EXPECT_EQ(rig.m.memory.read8(at + i), expected) << "offset " << i;
    }
    EXPECT_GE(LOCAL_SHADOW_OFFSET, pc::RUNTIME_DATA_BYTES) << "beyond the C runtime's scratch space";
}

TEST(Shadow, TheDriversShadowIsUsedWhenItOffersOneAndTheLocalOneIsMarkedAnyway) {
    CardRig rig;
    EXPECT_EQ(card_init(), rig.driver->shadow_address());
    const uint32_t local = pc::linear(pc::data_address(LOCAL_SHADOW_OFFSET));
    EXPECT_EQ(rig.m.memory.read8(local + 12), 0x31);
    EXPECT_EQ(rig.m.memory.read8(local + 18), 0x09);

    // A driver that is present but offers no shadow leads to the same local block as no driver at
    // all.
    CardRigSettings s;
    s.driver.offers_shadow = false;
    CardRig without_shadow(s);
    EXPECT_EQ(card_init(), pc::data_address(LOCAL_SHADOW_OFFSET));
}

// With a shadow already chosen, neither call raises a software interrupt, and card_ensure_shadow
// hands its argument back unchanged.
TEST(Shadow, ChosenOnceForTheRun) {
    CardRig rig;
    const pc::FarPtr chosen = card_select_shadow();
    rig.trace.clear();
    EXPECT_EQ(card_select_shadow(), chosen);
    EXPECT_EQ(card_ensure_shadow(0x12345678u), 0x12345678u);
    EXPECT_TRUE(rig.trace.soft_ints.empty());
}

// The argument passes through here too, even though a shadow is selected on the way.
TEST(Shadow, EnsureSelectsWhenNoneIsYet) {
    CardRig rig;
    EXPECT_EQ(card_ensure_shadow(0xFFFFFFFEu), 0xFFFFFFFEu);
    EXPECT_EQ(layer.shadow, rig.driver->shadow_address());
}

}  // namespace
