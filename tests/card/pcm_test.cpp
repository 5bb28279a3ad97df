// The PCM engine on a machine: format and divisor, open, the starts with and without DMA and what
// the card and controllers receive, stop, pause and resume.
#include <gtest/gtest.h>

#include "card/layer.h"
#include "support/card_rig.h"

namespace {

using test::CardRig;
using test::CardRigSettings;
using Writes = std::vector<std::pair<uint16_t, uint8_t>>;

// Returned by the format call and by each of the four starts when they decline; 0 is their
// success. pcm_open has its own result, 3, so this value is compared only with those calls.
constexpr uint16_t REFUSED = 0xFFFF;

// Three ranges of the PC's port map: 00h-1Fh for the first 8237, 80h-8Fh for the page registers
// and C0h-DFh for the second 8237. For channel 5, ports D4h, D6h, D8h, C4h, C6h and 8Bh all fall
// inside. The tests use it to show that a step left the DMA side alone.
bool is_dma_port(uint16_t port) {
    return port < 0x20 || (port >= 0x80 && port < 0x90) || (port >= 0xC0 && port < 0xE0);
}
// The command and mask ports of the two 8259s. They are kept apart from the DMA ports because the
// second stop of an idle engine is checked only for 8237 accesses, while the starts without DMA
// must touch neither group.
bool is_pic_port(uint16_t port) {
    return port == 0x20 || port == 0x21 || port == 0xA0 || port == 0xA1;
}

// The clock rate is the sample rate, doubled for stereo, and the divisor is 1193180 divided by it
// with the fraction dropped. Stereo at 11025 Hz gives 22050 and 54.1, so 54; mono at 88200 Hz
// gives 13.5, so 13 and not 14.
struct FormatCase {
    uint32_t rate;
    uint16_t channels;
    uint16_t result;
    uint32_t clock_rate;  // what `rate` then holds
    uint16_t divisor;
};

class SetFormat : public ::testing::TestWithParam<FormatCase> {};

// The limits apply after doubling, which is why 9 Hz and 44101 Hz are refused in stereo: they
// become 18 and 88202. At 19 the divisor is 62798, while 18 would need 66287, more than 16 bits
// hold. The mono flag is expected to follow the request even in the refused rows, so a refused
// stereo request still leaves 00h there.
TEST_P(SetFormat, AcceptsClockRatesFrom19To88200) {
    const FormatCase c = GetParam();
    CardRig rig;
    card_init();
    pcm_open();
    EXPECT_EQ(pcm_set_format(c.rate, c.channels, 0, 16), c.result);
    EXPECT_EQ(layer.rate, c.clock_rate);
    EXPECT_EQ(rig.shadow_word(SHADOW_RATE_DIVISOR), c.divisor);
    EXPECT_EQ(layer.mono_flag, c.channels == 0 ? 0xFF : 0x00) << "stored before the rate is judged";
    EXPECT_TRUE(rig.trace.writes_to(PORT_RATE_TIMER).empty()) << "the divisor waits for the next start";
}

// Rejected rows keep the rate and divisor that pcm_open set: 11025 Hz, 108.
INSTANTIATE_TEST_SUITE_P(
    Rates, SetFormat,
    ::testing::Values(FormatCase{11025, 1, 0, 22050, 54},  // the demo's
                      FormatCase{11025, 0, 0, 11025, 108}, FormatCase{22050, 0, 0, 22050, 54},
                      FormatCase{44100, 0, 0, 44100, 27}, FormatCase{88200, 0, 0, 88200, 13},
                      FormatCase{44100, 1, 0, 88200, 13}, FormatCase{32768, 1, 0, 65536, 18},
                      FormatCase{19, 0, 0, 19, 62798}, FormatCase{44101, 1, REFUSED, 11025, 108},
                      FormatCase{88201, 0, REFUSED, 11025, 108}, FormatCase{18, 0, REFUSED, 11025, 108},
                      FormatCase{9, 1, REFUSED, 11025, 108}, FormatCase{0, 0, REFUSED, 11025, 108},
                      // A stereo rate so large that doubling it in 32 bits would wrap to 32 Hz.
                      FormatCase{0x80000010u, 1, REFUSED, 11025, 108}));

// The checks run in a fixed order: bits, then channels, then rate, with each accepted value stored
// before the next is judged. A refusal therefore keeps whatever was stored before it. The calls
// build on each other, so the size and flag left by one are the starting point of the next.
TEST(SetFormatFields, OnlyTheLowByteOfBitsCountsAndBadValuesStopAtTheirStep) {
    CardRig rig;
    card_init();
    pcm_open();
    // 0110h has the low byte 10h, which is 16, so the call is taken as 16-bit. The odd third
    // argument, 1234h, does not stop the call either.
    EXPECT_EQ(pcm_set_format(11025, 0, 0x1234, 0x0110), 0);
    EXPECT_EQ(layer.sample_size_code, SAMPLE_SIZE_16);
    EXPECT_EQ(pcm_set_format(11025, 0, 0, 12), 0);
    EXPECT_EQ(layer.sample_size_code, SAMPLE_SIZE_12);

    EXPECT_EQ(pcm_set_format(22050, 1, 0, 32), REFUSED);
    EXPECT_EQ(layer.sample_size_code, SAMPLE_SIZE_12) << "bad bits: nothing changed";
    EXPECT_EQ(layer.mono_flag, 0xFF);

    // Two channels is past the accepted values 0 and 1. By then the 8-bit size has replaced the
    // 12-bit one, but the rate step is not reached, so 22050 does not replace 11025.
    EXPECT_EQ(pcm_set_format(22050, 2, 0, 8), REFUSED);
    EXPECT_EQ(layer.sample_size_code, SAMPLE_SIZE_8) << "the sample size is already stored";
    EXPECT_EQ(layer.mono_flag, 0xFF);
    EXPECT_EQ(layer.rate, 11025u);
}

TEST(Open, LeavesADefaultFormatAndNoBuffer) {
    CardRig rig;
    card_init();
    rig.m.io.write(0x0B8B, 0x0C);  // both interrupt enables on, as a previous user left them
    // Fields that pcm_open leaves alone, and fields it clears.
    layer.sample_size_code = SAMPLE_SIZE_16;
    // These values differ from what pcm_open would leave if it cleared them, so the checks after
    // the call can tell a kept field from a cleared one. A new field in the layer needs a
    // non-default value here before its check proves anything.
    layer.block_count = 64;
    layer.direction_bits = 0x10;
    layer.dma_mode = 0x58;
    layer.block_counter = 5;
    layer.dma_phys_addr = 0x20000;
    layer.dma_length_m1 = 0xFFFF;
    layer.block_callback = test::add_program_routine(rig.m, [] {});
    layer.mono_flag = 0;
    rig.trace.clear();

    EXPECT_EQ(pcm_open(), 3);
    EXPECT_EQ(rig.card->int_ctrl() & 0x0C, 0) << "the stop inside cleared bits 2 and 3";
    EXPECT_EQ(rig.trace.writes_to(PORT_INT_STATUS).size(), 1u);
    // IRQ 7 is delivered through vector 08h + 7 = 0Fh. The handler is in place although the line
    // stays masked, so a later start has only to unmask it.
    EXPECT_EQ(rig.vector(0x0F), rig.handler());
    EXPECT_TRUE(rig.pic_mask() & 0x80) << "the line is masked by the stop";
    EXPECT_EQ(layer.mode_code, 0);
    EXPECT_EQ(layer.engine_state, PCM_IDLE);
    EXPECT_TRUE(layer.block_callback.is_null());
    EXPECT_EQ(layer.dma_phys_addr, 0u);
    EXPECT_EQ(layer.dma_length_m1, 0);
    EXPECT_EQ(layer.mono_flag, 0xFF);
    EXPECT_EQ(layer.rate, 11025u);
    EXPECT_EQ(rig.shadow_word(SHADOW_RATE_DIVISOR), 108);
    EXPECT_EQ(layer.sample_size_code, SAMPLE_SIZE_16);
    EXPECT_EQ(layer.block_count, 64);
    EXPECT_EQ(layer.direction_bits, 0x10);
    EXPECT_EQ(layer.dma_mode, 0x58);
    EXPECT_EQ(layer.block_counter, 5);
    EXPECT_EQ(layer.dma_channel, 5) << "the driver's channel chosen";
    EXPECT_EQ(layer.active_port_set, &layer.dma_port_set_2);

    rig.trace.clear();
    // The open has just zeroed the buffer's address and length, so both starts must decline, even
    // though a valid rate and block count are present. The refusal has to come before the first
    // port access.
    EXPECT_EQ(pcm_start_output(), REFUSED);
    EXPECT_EQ(pcm_start_input(), REFUSED);
    EXPECT_TRUE(rig.trace.ports.empty()) << "no start before a buffer is recorded";
}

TEST(StartOutput, TheDemosStartProgramsTheChannelTheCountersAndTheCard) {
    CardRig rig;
    rig.open_for_demo();
    rig.trace.clear();
    ASSERT_EQ(pcm_start_output(), 0);
    // The whole list is compared in order, so moving a write fails the test as surely as changing
    // one. The channel is masked first (D4h gets 05h) and unmasked last (01h), so the 8237 cannot
    // run on a half-written address or count. Words go low byte first: 00h, 02h is 0200h, or 512.
    const Writes expected = {
        // dma_program on channel 5: mode 58h | 1, page 2, word address 0, word count 7FFFh.
        {0xD4, 0x05},
        {0xD6, 0x59},
        {0x8B, 0x02},
        {0xD8, 0x00},
        {0xC4, 0x00},
        {0xC4, 0x00},
        {0xC6, 0xFF},
        {0xC6, 0x7F},
        {0x0F8A, 0x99},
        {0xD4, 0x01},
        // The rate timer (divisor 54), the buffer counter (512 words per 1024-byte block).
        {0x138B, 0x36},
        {0x1388, 54},
        {0x1388, 0x00},
        {0x138B, 0x74},
        {0x1389, 0x00},
        {0x1389, 0x02},
        // IRQ 7 unmasked, pending acknowledged, block interrupt on, 16-bit samples.
        {0x21, 0x78},
        {0x0B89, 0x00},
        {0x0B8B, 0x68},
        {0x8389, 0x04},
        // Stereo playback, PCM enable raised by a second write; both gates open.
        {0x0F8A, 0x99},
        {0x0F8A, 0xD9},
        {0x0B8A, 0xC0}};
    EXPECT_EQ(rig.trace.writes(), expected);
    EXPECT_EQ(layer.mode_code, PCM_MODE_DMA_OUTPUT);
    // The layer keeps the mode without channel bits. They are added only for the write: 58h | 1
    // gives the 59h seen at port D6h, since channel 5 is number 1 on the second controller.
    EXPECT_EQ(layer.dma_mode, 0x58);
    EXPECT_EQ(layer.engine_state, PCM_OUTPUT);
    EXPECT_EQ(layer.block_counter, 0);
    EXPECT_TRUE(rig.m.interrupts_enabled());
    EXPECT_EQ(rig.shadow(SHADOW_FILTER_CTRL), 0xC0);
    EXPECT_EQ(rig.shadow(SHADOW_INT_CTRL), 0x68);
    EXPECT_EQ(rig.shadow(SHADOW_CROSS_CTRL), 0xD9);
    EXPECT_EQ(rig.shadow_word(SHADOW_BUFFER_COUNT), 512);
    EXPECT_EQ(rig.shadow(SHADOW_TIMER_CTRL), 0x74);
    // The two bytes of a counter value go to the same port, and the chip needs time between them.
    // The least gap accepted is one port access plus one I/O delay, so dropping the delay between
    // the low and high byte fails here.
    const emu::TimeNs recovered = rig.m.settings().io_cost_ns + rig.m.settings().io_delay_ns;
    EXPECT_GE(rig.trace.gap_between_writes(0x1388), recovered);
    EXPECT_GE(rig.trace.gap_between_writes(0x1389), recovered);
}

TEST(StartOutput, PlaysBlocksAtTheSampleClock) {
    CardRig rig;
    rig.open_for_demo();
    ASSERT_EQ(pcm_start_output(), 0);
    const emu::TimeNs started = rig.m.now();
    // Timing begins after the start has returned and is averaged over four blocks. The 1.1 ms
    // tolerance is thus 4.4 ms over the whole run, room for the interrupt being taken a little
    // late.
    ASSERT_TRUE(rig.run_until([] { return layer.block_counter >= 4; }));
    // 256 frames of 2 samples at 1193180 / 54 Hz: 23.17 ms a block.
    EXPECT_NEAR(double(rig.m.now() - started) / 4, 23.17e6, 1.1e6);
    // Channel 5 is channel 1 of the second controller. 7FFFh means 32768 words, the full 64 KiB,
    // while a block is 512 words: the block interrupts come from the card's own counter, not from
    // the 8237 reaching its end.
    EXPECT_EQ(rig.m.dma.second.base_count(1), 0x7FFF) << "the 8237 runs the whole buffer, auto-initialised";
}

TEST(StartInput, RecordsWithTheInputModeAndDirection) {
    CardRig rig;
    rig.open_for_demo();
    rig.trace.clear();
    ASSERT_EQ(pcm_start_input(), 0);
    EXPECT_EQ(rig.trace.writes_to(0xD6), std::vector<uint8_t>{0x55});
    // The first 99h belongs to the channel programming and still has the playback bit 10h.
    // Clearing that bit gives 89h, and the PCM enable 40h is then added by a separate write,
    // giving C9h. Output takes the same steps with 99h and D9h.
    EXPECT_EQ(rig.trace.writes_to(0x0F8A), (std::vector<uint8_t>{0x99, 0x89, 0xC9}));
    EXPECT_EQ(layer.mode_code, PCM_MODE_DMA_INPUT);
    EXPECT_EQ(layer.engine_state, PCM_INPUT);
    ASSERT_EQ(pcm_start_output(), 0) << "a start while running runs the whole sequence again";
    EXPECT_EQ(layer.engine_state, PCM_OUTPUT);
    EXPECT_EQ(rig.shadow(SHADOW_CROSS_CTRL), 0xD9);
}

// The count is the block length in the counter's units. 64 KiB in 64 blocks is 1024 bytes: 1024 on
// a byte channel, 512 on a word channel. 12-bit samples are the exception, with 1024 on both kinds
// of channel.
struct CountCase {
    uint16_t bits;
    uint8_t channel;
    uint16_t kib, blocks;
    uint16_t count;
};

class BufferCounter : public ::testing::TestWithParam<CountCase> {};

TEST_P(BufferCounter, IsLoadedWithTheBlockInCounterUnits) {
    const CountCase c = GetParam();
    CardRigSettings s;
    s.card.dma_channel = c.channel;
    CardRig rig(s);
    rig.open(c.kib, c.blocks, 11025, 1, c.bits);
    rig.trace.clear();
    ASSERT_EQ(pcm_start_output(), 0);
    EXPECT_EQ(rig.trace.writes_to(0x1389),
              (std::vector<uint8_t>{pc::low_byte(c.count), pc::high_byte(c.count)}));
    EXPECT_EQ(rig.trace.writes_to(0x138B), (std::vector<uint8_t>{0x36, 0x74}));
    EXPECT_EQ(rig.shadow_word(SHADOW_BUFFER_COUNT), c.count);
    // The longest row has blocks of 16384 words at divisor 54, about 0.74 s each. Two of them take
    // some 1.5 s, which is why this wait is given 3 s.
    EXPECT_TRUE(rig.run_until([] { return layer.block_counter >= 2; }, 3'000'000'000))
        << "and the blocks come";
}

INSTANTIATE_TEST_SUITE_P(Blocks, BufferCounter,
                         ::testing::Values(CountCase{16, 5, 64, 64, 512},   // the demo's format
                                           CountCase{16, 1, 64, 64, 1024},  // the same on a byte channel
                                           CountCase{8, 1, 4, 4, 1024}, CountCase{8, 5, 4, 4, 512},
                                           CountCase{12, 1, 4, 4, 1024}, CountCase{12, 5, 4, 4, 1024},
                                           CountCase{16, 6, 64, 2, 16384}));

TEST(BlockPeriod, IsOneBlockOfSamplesForEverySizeChannelCountAndChannelWidth) {
    // A 4 KiB buffer in 4 blocks of 1024 bytes at 11025 Hz: a block holds 1024 samples of 8 bits or
    // 512 of 12 or 16, one sample per rate-timer period (divisor 108 mono, 54 stereo), on a byte
    // channel and a word channel alike.
    struct Case {
        uint16_t bits;
        uint16_t channels;  // 0 mono, 1 stereo
        uint8_t dma_channel;
    };
    std::vector<Case> cases;
    for (const uint16_t bits : {uint16_t(8), uint16_t(12), uint16_t(16)})
        for (const uint16_t channels : {uint16_t(0), uint16_t(1)})
            for (const uint8_t dma_channel : {uint8_t(1), uint8_t(5)})
                cases.push_back({bits, channels, dma_channel});
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << "-bit, " << (c.channels ? "stereo" : "mono")
                                        << ", channel " << int(c.dma_channel));
        CardRigSettings s;
        s.card.dma_channel = c.dma_channel;
        CardRig rig(s);
        rig.open(4, 4, 11025, c.channels, c.bits);
        std::vector<emu::TimeNs> blocks;
        // The block callback notes the machine's time at each interrupt. Nine times are needed for
        // eight whole periods, and measuring from the first callback leaves the start-up out of
        // the average.
        irq_set_callback(test::add_program_routine(rig.m, [&] { blocks.push_back(rig.m.now()); }));
        ASSERT_EQ(pcm_start_output(), 0);
        ASSERT_TRUE(rig.run_until([&] { return blocks.size() >= 9; }, 3'000'000'000));
        // 12-bit samples are counted like 16-bit ones, two bytes each. For example, 16-bit stereo
        // gives 512 * 54 / 1193180 s, about 23.2 ms, and 8-bit mono gives 1024 * 108 / 1193180 s,
        // about 92.7 ms.
        const double periods = c.bits == 8 ? 1024 : 512;
        const double divisor = c.channels ? 54 : 108;
        const double expect_ns = periods * divisor * 1e9 / 1193180;
        // Interrupts are taken between the rig's 1 ms steps: eight periods, within a millisecond.
        EXPECT_NEAR(double(blocks[8] - blocks[0]) / 8, expect_ns, 1e6 / 8);
        EXPECT_EQ(rig.card->pcm().underruns(), 0u);
    }
}

TEST(StartRefusal, BlockCountsThatGiveNoBlockLengthAreNotStarted) {
    CardRig rig;
    rig.open_for_demo();
    const pc::FarPtr buffer = dma_carve_buffer(rig.dos_block(0x20000), 64);
    // One block of 64 KiB is 65536 bytes, one more than a 16-bit length can hold, and 0100h has a
    // zero low byte. dma_set_buffer accepts all three counts, so it is the start that must decline
    // them, before any port access.
    for (uint16_t blocks : {uint16_t(0), uint16_t(1), uint16_t(0x100)}) {
        ASSERT_NE(dma_set_buffer(buffer, 64, blocks), 0u);
        rig.trace.clear();
        EXPECT_EQ(pcm_start_output(), REFUSED) << blocks;
        EXPECT_EQ(pcm_start_input(), REFUSED) << blocks;
        EXPECT_TRUE(rig.trace.ports.empty());
        EXPECT_EQ(layer.engine_state, PCM_IDLE);
    }
    ASSERT_NE(dma_set_buffer(buffer, 63, 1), 0u);
    EXPECT_EQ(pcm_start_output(), 0) << "one block of 64512 bytes is fine";
}

TEST(RefusedSettings, ARefusedLineIsNeitherOpenedNorShutAtThe8259s) {
    // The driver reports a line the layer refuses: no handler is installed, and neither the start
    // nor the stop may touch a mask bit (the default 80h would open IRQ 7 or IRQ 15).
    for (const uint8_t line : {uint8_t(6), uint8_t(8), uint8_t(9), uint8_t(13), uint8_t(14)}) {
        SCOPED_TRACE(int(line));
        CardRigSettings s;
        s.card.irq = line;
        CardRig rig(s);
        const uint8_t vector = uint8_t(line < 8 ? 0x08 + line : 0x68 + line);
        const pc::FarPtr bios_vector = rig.vector(vector);
        // Both masks and the vector are read before the layer is opened, so the later comparisons
        // cover open, start, stop and close together. A bit wrongly changed on either controller
        // shows up.
        const uint8_t master = rig.pic_mask(), slave = rig.pic_mask(true);
        rig.open_for_demo();
        EXPECT_EQ(layer.irq, line);
        EXPECT_TRUE(layer.saved_vector.is_null());
        ASSERT_EQ(pcm_start_output(), 0);
        EXPECT_EQ(rig.pic_mask(), master);
        EXPECT_EQ(rig.pic_mask(true), slave);
        // With no handler installed, block_counter cannot show progress, so the card's own count
        // of DMA cycles is watched instead.
        EXPECT_TRUE(rig.run_until([&] { return rig.card->pcm().dma_cycles() > 8192; }))
            << "the sound plays all the same";
        pcm_stop();
        pcm_close();
        EXPECT_EQ(rig.pic_mask(), master);
        EXPECT_EQ(rig.pic_mask(true), slave);
        EXPECT_EQ(rig.vector(vector), bios_vector);
    }
}

TEST(RefusedSettings, ARefusedDmaChannelKeepsTheChannelBeforeItAndCountsInItsUnits) {
    // Channel 4 is the cascade: the layer stays on channel 1's ports, so the buffer counter must
    // take channel 1's byte count, not the word channels' half of it.
    struct Case {
        uint16_t bits;
        uint16_t count;
    };
    for (const Case& c : {Case{8, 1024}, Case{16, 1024}, Case{12, 1024}}) {
        SCOPED_TRACE(c.bits);
        CardRigSettings s;
        s.card.dma_channel = 4;
        CardRig rig(s);
        rig.open(4, 4, 11025, 1, c.bits);
        EXPECT_EQ(layer.dma_channel, 4) << "as the driver reported it";
        rig.trace.clear();
        ASSERT_EQ(pcm_start_output(), 0);
        // The mode byte 59h would be the same for channel 5, so the port is what tells them apart:
        // 0Bh is the first controller's mode register, D6h the second's.
        EXPECT_EQ(rig.trace.writes_to(0x0B), std::vector<uint8_t>{0x59}) << "channel 1 programmed";
        EXPECT_EQ(rig.trace.writes_to(0x1389),
                  (std::vector<uint8_t>{pc::low_byte(c.count), pc::high_byte(c.count)}));
    }
}

TEST(StartRefusal, NoRateNoStart) {
    CardRig rig;
    card_init();
    // A buffer is recorded but pcm_open is not called, so the missing rate is the one reason left
    // for the DMA start to decline. The starts without DMA need no buffer, yet must decline too.
    ASSERT_NE(dma_set_buffer(pc::far_ptr(0x2000, 0), 64, 64), 0u);
    rig.trace.clear();
    EXPECT_EQ(pcm_start_output(), REFUSED);
    EXPECT_EQ(pcm_start_output_nodma(), REFUSED);
    EXPECT_EQ(pcm_start_input_nodma(), REFUSED);
    EXPECT_TRUE(rig.trace.ports.empty());
}

TEST(StartWithoutDma, CountsEverySampleAndLeavesTheControllersAlone) {
    CardRig rig;
    card_init();
    pcm_open();
    const uint8_t mask = rig.pic_mask();
    rig.trace.clear();
    ASSERT_EQ(pcm_start_output_nodma(), 0);
    // The buffer counter is loaded with 1, so each sample raises the interrupt. The format is the
    // one pcm_open left, mono at 11025 Hz, hence the divisor 108.
    const Writes expected = {{0x138B, 0x36}, {0x1388, 108},  {0x1388, 0x00}, {0x138B, 0x74},
                             {0x1389, 0x01}, {0x1389, 0x00}, {0x0B8B, 0x6C}, {0x8389, 0x00},
                             {0x0F8A, 0x39}, {0x0F8A, 0x79}, {0x0B8A, 0xC0}};
    EXPECT_EQ(rig.trace.writes(), expected) << "mono output at 11025 Hz, DMA enable clear, no acknowledge";
    EXPECT_EQ(rig.pic_mask(), mask);
    EXPECT_EQ(layer.mode_code, PCM_MODE_NODMA_OUTPUT);
    EXPECT_EQ(layer.engine_state, PCM_OUTPUT);
    EXPECT_TRUE(rig.m.interrupts_enabled());

    // This start leaves the line masked, so the caller opens it. The stop that follows does mask
    // it again, which is why the mask is expected to be back at its first value.
    irq_unmask_line();  // how a caller of these modes opens the line
    EXPECT_EQ(rig.pic_mask(), mask & ~0x80);

    pcm_stop();
    EXPECT_EQ(rig.card->int_ctrl() & 0x0C, 0);
    EXPECT_EQ(rig.pic_mask(), mask);
    rig.trace.clear();
    ASSERT_EQ(pcm_start_input_nodma(), 0);
    EXPECT_EQ(rig.trace.writes_to(0x0F8A), (std::vector<uint8_t>{0x29, 0x69}));
    EXPECT_EQ(layer.mode_code, PCM_MODE_NODMA_INPUT);
    EXPECT_EQ(layer.engine_state, PCM_INPUT);
    for (const test::PortAccess& a : rig.trace.ports)
        EXPECT_FALSE(is_dma_port(a.port) || is_pic_port(a.port)) << a.port;
}

// A stop may mask the line only if no other enable on the card is set and the line is not IRQ 2.
// On an AT, IRQ 2 carries the second 8259, so masking it would cut off IRQ 8-15 as well.
struct StopCase {
    uint8_t irq;
    uint8_t other_enables;  // bits 0, 1, 4 of PORT_INT_CTRL left on by someone else
    bool masked;
};

class StopMask : public ::testing::TestWithParam<StopCase> {};

TEST_P(StopMask, MasksTheLineOnlyWhenNothingElseMayUseIt) {
    const StopCase c = GetParam();
    CardRigSettings s;
    s.card.irq = c.irq;
    CardRig rig(s);
    rig.open_for_demo();
    ASSERT_EQ(pcm_start_output(), 0);
    // The register is read and written back with the extra bits added. Writing the extra bits
    // alone would clear the enable that the start had just set, and the stop would have nothing to
    // clear.
    rig.m.io.write(0x0B8B, uint8_t(rig.m.io.read(0x0B8B) | c.other_enables));
    const bool slave = c.irq >= 8;
    // The bit is the line's number within its own controller. IRQ 10 and IRQ 2 both give bit 2, so
    // the wrong controller would be checked without the slave flag.
    const uint8_t bit = uint8_t(1 << (c.irq & 7));
    const uint8_t before = rig.pic_mask(slave);
    ASSERT_FALSE(before & bit) << "the start unmasked the line";
    // Interrupts are turned off first so that the check after the stop means something: they can
    // be on again only because pcm_stop enabled them.
    pc::cli();
    pcm_stop();
    EXPECT_TRUE(rig.m.interrupts_enabled()) << "enabled on every path";
    EXPECT_EQ(rig.pic_mask(slave), c.masked ? uint8_t(before | bit) : before);
    EXPECT_EQ(rig.card->int_ctrl() & 0x1F, c.other_enables) << "only the mode's enables are cleared";
}

INSTANTIATE_TEST_SUITE_P(Lines, StopMask,
                         ::testing::Values(StopCase{7, 0x00, true}, StopCase{10, 0x00, true},
                                           StopCase{7, 0x01, false}, StopCase{7, 0x02, false},
                                           StopCase{7, 0x10, false}, StopCase{2, 0x00, false}));

TEST(Stop, HaltsARunningEngineAndTheShadowHoldsWhatWasWritten) {
    CardRig rig;
    rig.open_for_demo();
    ASSERT_EQ(pcm_start_output(), 0);
    ASSERT_TRUE(rig.run_until([] { return layer.block_counter >= 1; }));
    rig.trace.clear();
    pcm_stop();
    EXPECT_EQ(rig.trace.writes_to(0x0B8A), std::vector<uint8_t>{0x00});
    // From the running value D9h, the PCM enable 40h goes first, leaving 99h, then the DMA enable
    // 80h, leaving 19h. One write doing both would fail here.
    EXPECT_EQ(rig.trace.writes_to(0x0F8A), (std::vector<uint8_t>{0x99, 0x19})) << "PCM off, then DMA off";
    EXPECT_EQ(rig.shadow(SHADOW_FILTER_CTRL), rig.trace.writes_to(0x0B8A).back());
    EXPECT_EQ(rig.shadow(SHADOW_CROSS_CTRL), rig.trace.writes_to(0x0F8A).back());
    EXPECT_EQ(rig.shadow(SHADOW_INT_CTRL), 0x60);
    EXPECT_EQ(rig.card->sample_size() & 0x0C, 0);
    EXPECT_TRUE(rig.m.dma.second.masked(1));
    EXPECT_EQ(layer.engine_state, PCM_IDLE);
    EXPECT_EQ(layer.mode_code, PCM_MODE_DMA_OUTPUT) << "kept";
    const uint16_t counted = layer.block_counter;
    // The condition is never true, so this just lets 200 ms pass. A running engine would finish
    // about eight blocks of 23.2 ms in that time.
    rig.run_until([] { return false; }, 200'000'000);
    EXPECT_EQ(layer.block_counter, counted) << "no block after the stop";

    rig.trace.clear();
    pcm_stop();
    for (const test::PortAccess& a : rig.trace.ports)
        EXPECT_FALSE(is_dma_port(a.port)) << "an idle stop leaves the 8237 alone: " << a.port;
    EXPECT_TRUE(rig.trace.touched(0x0B8A));
    EXPECT_EQ(rig.trace.writes_to(0x0F8A), std::vector<uint8_t>{0x19});
}

TEST(PauseResume, StopAndRestartTheSampleClockOnly) {
    CardRig rig;
    rig.open_for_demo();
    ASSERT_EQ(pcm_start_output(), 0);
    rig.trace.clear();
    pc::cli();
    pcm_pause();
    EXPECT_TRUE(rig.m.interrupts_enabled());
    // Pause is one write: C0h loses the rate gate 40h and keeps 80h. DMA, the interrupt enables
    // and the 8259 mask stay as they were, so resume has little to restore.
    EXPECT_EQ(rig.trace.writes(), (Writes{{0x0B8A, 0x80}}));
    EXPECT_EQ(rig.shadow(SHADOW_FILTER_CTRL), 0x80);
    const uint16_t counted = layer.block_counter;
    rig.run_until([] { return false; }, 100'000'000);
    EXPECT_EQ(layer.block_counter, counted) << "paused: no samples, no blocks";

    rig.trace.clear();
    pc::cli();
    pcm_resume();
    EXPECT_TRUE(rig.m.interrupts_enabled());
    // The rate timer is loaded again with the layer's divisor before its gate opens, so the first
    // sample after the pause is timed by a fresh count. The buffer counter is not reloaded, so the
    // interrupted block continues.
    EXPECT_EQ(rig.trace.writes(), (Writes{{0x138B, 0x36}, {0x1388, 54}, {0x1388, 0x00}, {0x0B8A, 0xC0}}));
    EXPECT_EQ(rig.shadow(SHADOW_FILTER_CTRL), 0xC0) << "as before the pause";
    EXPECT_EQ(layer.engine_state, PCM_OUTPUT);
    EXPECT_TRUE(rig.run_until([counted] { return layer.block_counter > counted; }));

    pcm_stop();
    // The stop wrote 00h to this register, and resume adds only 40h to the shadow. It does not
    // look at the engine state, so the result is 40h and not C0h.
    pcm_resume();
    EXPECT_EQ(rig.shadow(SHADOW_FILTER_CTRL), 0x40) << "a stopped engine gets the rate gate all the same";
    EXPECT_EQ(layer.engine_state, PCM_IDLE);
}

}  // namespace
