// The register map and the shadow over a whole session: ports translated by the card's base, the
// shadow holding what was written, the local shadow without the driver, and PORT_SAMPLE_SIZE used
// only on the cards that have it.
#include <gtest/gtest.h>

#include "card/layer.h"
#include "support/card_rig.h"

namespace {

using test::CardRig;
using test::CardRigSettings;

// Everything after detection that the demo and the engine's other operations do.
std::vector<test::PortAccess> run_session(CardRig& rig) {
    card_init();
    rig.trace.clear();
    rig.open_for_demo();
    // EXPECT rather than ASSERT, which cannot be used in a function that returns a value.
    EXPECT_EQ(pcm_start_output(), 0);
    EXPECT_TRUE(rig.run_until([] { return layer.block_counter >= 2; }));
    pcm_pause();
    pcm_resume();
    pcm_stop();
    pcm_close();
    return rig.trace.ports;
}

bool is_system_port(uint16_t port) {
    return port < 0x100;
}

TEST(PortMap, ATranslatedCardMovesEveryCardPortAndNoSystemPort) {
    CardRig at_default;
    const std::vector<test::PortAccess> plain = run_session(at_default);
    CardRig at_288(test::card_at(0x288));
    const std::vector<test::PortAccess> moved = run_session(at_288);
    // 288h ^ 388h = 0100h. The session on the moved card must make the same accesses in the same
    // order, with just that bit flipped in the card's ports: 0B8Ah becomes 0A8Ah and 8389h becomes
    // 8289h, while ports below 100h stay.
    ASSERT_EQ(PortXlat, 0x0100);
    ASSERT_EQ(moved.size(), plain.size());
    size_t card_ports = 0;
    for (size_t i = 0; i < plain.size(); ++i) {
        const uint16_t expected =
            is_system_port(plain[i].port) ? plain[i].port : uint16_t(plain[i].port ^ 0x0100);
        card_ports += !is_system_port(plain[i].port);
        EXPECT_EQ(moved[i].port, expected) << "access " << i;
        EXPECT_EQ(moved[i].write, plain[i].write) << "access " << i;
        EXPECT_EQ(moved[i].value, plain[i].value) << "access " << i;
    }
    // Keeps the loop from passing on system ports alone.
    EXPECT_GT(card_ports, 20u);
}

TEST(ShadowUpdate, HoldsTheLastValueWrittenToEachShadowedRegister) {
    CardRig rig;
    card_init();
    rig.trace.clear();
    // back() needs a write in the trace for each of these registers, so the first check comes
    // after a start, and the trace is not cleared between the checks. After the pause, which
    // writes just 0B8Ah, the other values still come from the start.
    auto check = [&](const char* after) {
        EXPECT_EQ(rig.shadow(SHADOW_FILTER_CTRL), rig.trace.writes_to(0x0B8A).back()) << after;
        EXPECT_EQ(rig.shadow(SHADOW_CROSS_CTRL), rig.trace.writes_to(0x0F8A).back()) << after;
        EXPECT_EQ(rig.shadow(SHADOW_INT_CTRL), rig.trace.writes_to(0x0B8B).back()) << after;
        EXPECT_EQ(rig.shadow(SHADOW_TIMER_CTRL), rig.trace.writes_to(0x138B).back()) << after;
        // The count is written low byte first, so the last two writes make the word: 00h, 02h is
        // 512 after the start with DMA, and 01h, 00h is 1 after the start without.
        const std::vector<uint8_t> count = rig.trace.writes_to(0x1389);
        EXPECT_EQ(rig.shadow_word(SHADOW_BUFFER_COUNT), count[count.size() - 2] | (count.back() << 8))
            << after;
        // And the card holds it too.
        EXPECT_EQ(rig.card->filter_ctrl(), rig.shadow(SHADOW_FILTER_CTRL)) << after;
        EXPECT_EQ(rig.card->cross_ctrl(), rig.shadow(SHADOW_CROSS_CTRL)) << after;
    };
    rig.open_for_demo();
    ASSERT_EQ(pcm_start_output(), 0);
    check("start");
    pcm_pause();
    check("pause");
    pcm_resume();
    check("resume");
    pcm_stop();
    check("stop");
    ASSERT_EQ(pcm_start_output_nodma(), 0);
    check("start without DMA");
    pcm_stop();
    check("second stop");
    EXPECT_EQ(rig.shadow(SHADOW_BYTE_12), 0x31) << "carried through, never written";
}

TEST(ShadowUpdate, WithoutTheDriverTheLocalShadowRunsTheCardAtItsDefaults) {
    CardRigSettings s = test::without_driver();
    s.card.dma_channel = 1;  // the layer's default channel and line, since nobody tells it others
    CardRig rig(s);
    rig.open_for_demo();
    EXPECT_EQ(layer.shadow, pc::data_address(LOCAL_SHADOW_OFFSET));
    rig.trace.clear();
    ASSERT_EQ(pcm_start_output(), 0);
    const std::vector<uint8_t> cross = rig.trace.writes_to(0x0F8A);
    // An empty list would let the loop below pass without checking anything.
    ASSERT_FALSE(cross.empty());
    for (uint8_t v : cross) EXPECT_EQ(v & 0x0F, 0x09) << "bits 0 and 3 of the fresh shadow are kept";
    EXPECT_EQ(rig.trace.writes_to(0x0B).size(), 1u) << "channel 1 on the first controller";
    EXPECT_TRUE(rig.run_until([] { return layer.block_counter >= 2; }));
    pcm_close();
}

// 16 bits are asked for because that makes the start with DMA write 04h to 8389h on a card that
// has the register. The test does not clear the trace, so card_init and the open are covered too.
TEST(SampleSize, ARevisionZeroBoardNeverHasItsSampleSizeTouched) {
    CardRigSettings s;
    emu::tonalux_apply_preset(s.card, emu::TonaluxPreset::Model0);
    CardRig rig(s);
    card_init();
    ASSERT_EQ(FeatureWord, 0x0008);
    rig.open(4, 4, 11025, 1, 16);
    ASSERT_EQ(pcm_start_output(), 0);
    pcm_stop();
    ASSERT_EQ(pcm_start_output_nodma(), 0);
    pcm_stop();
    EXPECT_FALSE(rig.trace.touched(0x8389));
}

TEST(SampleSize, WithNoCardFoundTheDefaultPortIsUsedAsIfTheCardHadIt) {
    CardRigSettings s;
    s.card.present = false;
    CardRig rig(s);
    card_init();
    // With no card answering, every feature bit is set, including the one that allows the sample
    // size port. The stop inside pcm_open then reads FFh there and writes back FFh & ~0Ch = F3h.
    ASSERT_EQ(FeatureWord, 0xFFFF);
    rig.trace.clear();
    pcm_open();
    EXPECT_EQ(rig.trace.reads_of(0x8389), 1u);
    EXPECT_EQ(rig.trace.writes_to(0x8389), std::vector<uint8_t>{0xF3})
        << "the open bus read, bits 2-3 cleared";
}

}  // namespace
