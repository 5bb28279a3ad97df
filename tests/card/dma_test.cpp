// The DMA side on a machine: channel choice and the processor-class rule, carving and recording the
// buffer, and the 8237 programming the controllers receive.
#include <gtest/gtest.h>

#include <cstring>

#include "card/layer.h"
#include "support/card_rig.h"

namespace {

using test::CardRig;
using test::CardRigSettings;
using Writes = std::vector<std::pair<uint16_t, uint8_t>>;

// Splits an address below 1 MiB into a segment and an offset of 0-15: 0x2F7FF becomes 2F7F:000F.
// Expected results use a page's own segment instead, as in 2000:F7FF.
pc::FarPtr physical(uint32_t address) {
    return pc::far_ptr(uint16_t(address >> 4), uint16_t(address & 0x0F));
}

struct CarveCase {
    pc::FarPtr block;
    uint16_t size_kib;
    pc::FarPtr expected;  // null: refused
};

class Carve : public ::testing::TestWithParam<CarveCase> {};

// Compares pointers, not linear addresses, so the result must also be expressed as a page segment
// plus an offset within that page.
TEST_P(Carve, BufferStartsWhereItCrossesNoPage) {
    const CarveCase c = GetParam();
    EXPECT_EQ(dma_carve_buffer(c.block, c.size_kib), c.expected)
        << std::hex << "block " << pc::linear(c.block) << ", " << std::dec << c.size_kib << " KiB";
}

// A 16 KiB buffer at 0x2E000 would run to 0x32000 across 0x30000, so it moves to 3000:0000. A 2
// KiB buffer at 0x2F7FF has its last byte at 0x2FFFE and stays. When the move or the alignment
// reaches 0x100000, the result is null.
INSTANTIATE_TEST_SUITE_P(
    WorkedAddresses, Carve,
    ::testing::Values(
        // A whole page: the next page up, even from a page's first byte.
        CarveCase{pc::far_ptr(0x1234, 0), 64, pc::far_ptr(0x2000, 0)},
        CarveCase{pc::far_ptr(0x2000, 0), 64, pc::far_ptr(0x3000, 0)},
        CarveCase{pc::far_ptr(0xE000, 0x0010), 64, pc::far_ptr(0xF000, 0)},
        CarveCase{pc::far_ptr(0xF123, 0), 64, {}},
        // 4 KiB and more: aligned up to 4 KiB, then moved to the next page if it would cross.
        CarveCase{physical(0x1F800), 8, pc::far_ptr(0x2000, 0)},
        CarveCase{physical(0x21000), 4, pc::far_ptr(0x2000, 0x1000)},
        CarveCase{physical(0x2E000), 16, pc::far_ptr(0x3000, 0)},
        CarveCase{physical(0x2E000), 8, pc::far_ptr(0x2000, 0xE000)},  // ends exactly on the boundary
        CarveCase{physical(0xFF000), 16, {}}, CarveCase{physical(0xFF001), 4, {}},  // aligned up to 1 MiB
        // Below 4 KiB: not aligned, moved only if it would cross.
        CarveCase{physical(0x2FC00), 2, pc::far_ptr(0x3000, 0)},
        CarveCase{physical(0x2F7FF), 2, pc::far_ptr(0x2000, 0xF7FF)},
        // No size, or more than a page: refused.
        CarveCase{pc::far_ptr(0x1234, 0), 0, {}}, CarveCase{pc::far_ptr(0x1234, 0), 65, {}}));

// The length is stored minus one so that 64 KiB fits 16 bits: 65536 - 1 = 0xFFFF, and 8 KiB gives
// 0x1FFF. On success the buffer's far pointer comes back, segment in the high word.
TEST(SetBuffer, RecordsPageLowWordLengthAndBlocks) {
    CardRig rig;
    EXPECT_NE(dma_set_buffer(pc::far_ptr(0x2000, 0), 64, 64), 0u);
    EXPECT_EQ(layer.dma_phys_addr, 0x00020000u) << "page 2, low word 0";
    EXPECT_EQ(layer.dma_length_m1, 0xFFFF);
    EXPECT_EQ(layer.block_count, 64);

    EXPECT_EQ(dma_set_buffer(pc::far_ptr(0x2000, 0xE000), 8, 0x1204), 0x2000E000u);
    EXPECT_EQ(layer.dma_phys_addr, 0x0002E000u);
    EXPECT_EQ(layer.dma_length_m1, 0x1FFF);
    EXPECT_EQ(layer.block_count, 0x04) << "the low byte of the block count";

    // A pointer that is not normalised: page from the segment, the rest in the low word.
    EXPECT_NE(dma_set_buffer(pc::far_ptr(0x1234, 0x0010), 1, 2), 0u);
    EXPECT_EQ(layer.dma_phys_addr, 0x00012350u);
}

// A valid buffer is recorded first, so the test can show that size is checked before any of the
// three fields is written.
TEST(SetBuffer, RefusesTooLargeAndEmptyBuffersWithNothingChanged) {
    CardRig rig;
    ASSERT_NE(dma_set_buffer(pc::far_ptr(0x2000, 0), 64, 64), 0u);
    for (uint16_t size : {uint16_t(65), uint16_t(0)}) {
        EXPECT_EQ(dma_set_buffer(pc::far_ptr(0x3000, 0), size, 8), 0u) << size;
        EXPECT_EQ(layer.dma_phys_addr, 0x00020000u);
        EXPECT_EQ(layer.dma_length_m1, 0xFFFF);
        EXPECT_EQ(layer.block_count, 64);
    }
}

// Segment 0x1FF0 gives page 1 and low word 0xFF00; adding offset 0x0100 carries past 16 bits. By
// then the length already holds 4 KiB - 1, so after this failure it no longer belongs to the
// address and block count still recorded.
TEST(SetBuffer, AnOffsetCarryingOutOfThePageFailsAfterTheLengthIsWritten) {
    CardRig rig;
    ASSERT_NE(dma_set_buffer(pc::far_ptr(0x2000, 0), 64, 64), 0u);
    EXPECT_EQ(dma_set_buffer(pc::far_ptr(0x1FF0, 0x0100), 4, 4), 0u);
    EXPECT_EQ(layer.dma_length_m1, 0x0FFF);
    EXPECT_EQ(layer.dma_phys_addr, 0x00020000u);
    EXPECT_EQ(layer.block_count, 64);
}

struct ChannelCase {
    uint16_t asked;
    uint16_t result;
    uint8_t channel, page_port, address_port;
    bool second;
};

class SelectChannel : public ::testing::TestWithParam<ChannelCase> {};

// Starting from channel 7 makes an accepted choice visible and gives the refused rows known values
// to keep.
TEST_P(SelectChannel, TakesTheChannelsPorts) {
    const ChannelCase c = GetParam();
    CardRig rig;
    ASSERT_EQ(dma_select_channel(7), 0);  // start from another channel than the initial one
    EXPECT_EQ(dma_select_channel(c.asked), c.result);
    EXPECT_EQ(layer.dma_channel, c.channel);
    EXPECT_EQ(layer.dma_page_port, c.page_port);
    EXPECT_EQ(layer.dma_address_port, c.address_port);
    EXPECT_EQ(layer.active_port_set, c.second ? &layer.dma_port_set_2 : &layer.dma_port_set_1);
    // The set holds the number within its own controller: channel 5 is 1 on the second one.
    EXPECT_EQ(layer.active_port_set->channel, c.channel & 3);
}

// Address ports lie two apart on the first controller and four apart on the second: channel 3 uses
// 0x06, channel 5 uses 0xC4. Channel 4 links the two controllers on the PC, and 12 is cut to 4 by
// its low three bits.
INSTANTIATE_TEST_SUITE_P(
    EveryChannel, SelectChannel,
    ::testing::Values(ChannelCase{0, 0, 0, 0x87, 0x00, false}, ChannelCase{1, 0, 1, 0x83, 0x02, false},
                      ChannelCase{2, 0, 2, 0x81, 0x04, false}, ChannelCase{3, 0, 3, 0x82, 0x06, false},
                      ChannelCase{5, 0, 5, 0x8B, 0xC4, true}, ChannelCase{6, 0, 6, 0x89, 0xC8, true},
                      ChannelCase{13, 0, 5, 0x8B, 0xC4, true},  // bits 0-2 only
                      // Refused: channel 7's ports stay.
                      ChannelCase{4, 0xFFFF, 7, 0x8A, 0xCC, true},
                      ChannelCase{12, 0xFFFF, 7, 0x8A, 0xCC, true}));

TEST(ChannelChoice, InitialStateIsChannelOne) {
    CardRig rig;
    EXPECT_EQ(layer.dma_channel, 1);
    EXPECT_EQ(layer.dma_page_port, 0x83);
    EXPECT_EQ(layer.dma_address_port, 0x02);
    EXPECT_EQ(layer.active_port_set, &layer.dma_port_set_1);
    const uint8_t first[11] = {1, 0x08, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0D, 0x0E, 0x0F};
    const uint8_t second[11] = {1, 0xD0, 0xD0, 0xD2, 0xD4, 0xD6, 0xD8, 0xDA, 0xDA, 0xDC, 0xDE};
    // The byte compare pins the struct's layout as well as its values: eleven bytes in this order,
    // with no padding between them.
    EXPECT_EQ(0, std::memcmp(&layer.dma_port_set_1, first, 11));
    EXPECT_EQ(0, std::memcmp(&layer.dma_port_set_2, second, 11));
}

// The refusal comes before any field changes, so the previous channel, its page port and the port
// set all still agree.
TEST(ChannelChoice, ChannelZeroIsRefusedOnAnEarlierProcessorThanThe286) {
    CardRigSettings s;
    s.machine.cpu = emu::CpuClass::I8086;
    CardRig rig(s);
    EXPECT_EQ(dma_select_channel(0), 0xFFFF);
    EXPECT_EQ(layer.dma_channel, 1);
    EXPECT_EQ(layer.dma_page_port, 0x83);
    EXPECT_EQ(layer.dma_port_set_1.channel, 1);
    EXPECT_EQ(dma_select_channel(3), 0) << "other channels are fine on it";
}

class ProgramChannel : public ::testing::Test {
  protected:
    // Selects a channel and records a 64 KiB buffer at 0x20000, then runs dma_program with an
    // empty trace. A failed ASSERT here leaves just this helper, and the calling test goes on.
    void program(uint16_t channel) {
        card_init();
        ASSERT_EQ(dma_select_channel(channel), 0);
        ASSERT_NE(dma_set_buffer(pc::far_ptr(0x2000, 0), 64, 64), 0u);
        layer.dma_mode = 0x58;  // auto-initialised output, as the output start sets it
        rig.trace.clear();
        dma_program();
    }
    // The least time between two writes with a recovery wait between them: the delay plus the cost
    // of one access.
    emu::TimeNs recovered_gap() const { return rig.m.settings().io_cost_ns + rig.m.settings().io_delay_ns; }
    CardRig rig;
};

// The channel is masked while it is changed and unmasked last, after the card's DMA enable is
// written. The write to 0xD8 resets the byte flip-flop, so the address and count bytes that follow
// are taken low byte first.
TEST_F(ProgramChannel, SecondControllerGetsWordAddressAndWordCount) {
    program(5);
    const Writes expected = {{0xD4, 0x05}, {0xD6, 0x59}, {0x8B, 0x02}, {0xD8, 0x00},   {0xC4, 0x00},
                             {0xC4, 0x00}, {0xC6, 0xFF}, {0xC6, 0x7F}, {0x0F8A, 0x89}, {0xD4, 0x01}};
    EXPECT_EQ(rig.trace.writes(), expected);
    // A recovery wait between the two bytes of each value.
    EXPECT_GE(rig.trace.gap_between_writes(0xC4), recovered_gap());
    EXPECT_GE(rig.trace.gap_between_writes(0xC6), recovered_gap());

    const emu::Dma8237& c = rig.m.dma.second;
    EXPECT_EQ(c.base_address(1), 0x0000);
    // The second controller counts words: 64 KiB is 32768 words, stored minus one as 0x7FFF.
    EXPECT_EQ(c.base_count(1), 0x7FFF);
    // The low two mode bits select the channel, which is why 0x59 was written for 0x58 and are
    // left out here.
    EXPECT_EQ(c.mode(1) & 0xFC, 0x58);
    EXPECT_FALSE(c.masked(1));
    EXPECT_EQ(rig.m.dma.physical_address(5), 0x20000u);
    EXPECT_EQ(rig.shadow(SHADOW_CROSS_CTRL), 0x89) << "the DMA enable is stored with the write";
}

// Same order as on the second controller, but with byte units, so the count stays 0xFFFF.
TEST_F(ProgramChannel, FirstControllerGetsByteAddressAndByteCount) {
    program(1);
    const Writes expected = {{0x0A, 0x05}, {0x0B, 0x59}, {0x83, 0x02}, {0x0C, 0x00},   {0x02, 0x00},
                             {0x02, 0x00}, {0x03, 0xFF}, {0x03, 0xFF}, {0x0F8A, 0x89}, {0x0A, 0x01}};
    EXPECT_EQ(rig.trace.writes(), expected);
    EXPECT_GE(rig.trace.gap_between_writes(0x02), recovered_gap());
    EXPECT_GE(rig.trace.gap_between_writes(0x03), recovered_gap());
    EXPECT_EQ(rig.m.dma.first.base_count(1), 0xFFFF);
    EXPECT_EQ(rig.m.dma.physical_address(1), 0x20000u);
}

// Needs its own channel and buffer, so it repeats the steps of program() with the trace cleared
// last.
TEST_F(ProgramChannel, WordAddressTakesBitSixteenIntoBitFifteen) {
    card_init();
    ASSERT_EQ(dma_select_channel(6), 0);
    ASSERT_NE(dma_set_buffer(pc::far_ptr(0x3000, 0x8000), 16, 4), 0u);
    layer.dma_mode = 0x58;
    rig.trace.clear();
    dma_program();
    EXPECT_EQ(rig.trace.writes_to(0xC8), (std::vector<uint8_t>{0x00, 0xC0}))
        << "0x38000 / 2 = 0x1C000, cut to 0xC000";
    // 16 KiB is 8192 words, minus one 0x1FFF, low byte first.
    EXPECT_EQ(rig.trace.writes_to(0xCA), (std::vector<uint8_t>{0xFF, 0x1F}));
    EXPECT_EQ(rig.trace.writes_to(0x89), std::vector<uint8_t>{0x03});
    // The word address 0xC000 doubles to 0x18000, and page 3 supplies 0x20000 because its lowest
    // bit is not used on this controller. Together they give back 0x38000.
    EXPECT_EQ(rig.m.dma.physical_address(6), 0x38000u);
}

// Whether dma_stop does anything depends on engine_state, so the state is set by hand for the
// second half.
TEST_F(ProgramChannel, StopMasksTheChannelAndClearsTheCardsDmaEnableUnlessIdle) {
    program(5);
    rig.trace.clear();
    dma_stop();
    EXPECT_TRUE(rig.trace.ports.empty()) << "an idle engine is left alone";

    layer.engine_state = PCM_OUTPUT;
    dma_stop();
    // The controller's channel is masked first, then bit 7 of the card's register is cleared, 0x89
    // to 0x09; the other bits and the shadow copy stay in step.
    EXPECT_EQ(rig.trace.writes(), (Writes{{0xD4, 0x05}, {0x0F8A, 0x09}}));
    EXPECT_TRUE(rig.m.dma.second.masked(1));
    EXPECT_EQ(rig.shadow(SHADOW_CROSS_CTRL), 0x09);
    EXPECT_TRUE(rig.m.interrupts_enabled());
}

}  // namespace
