// The card's PCM engine on a machine: the 8237 and the card programmed through the ports as the
// card layer programs them, the block interrupt taken by a routine on the IRQ's vector, and what
// reached the DAC looked at afterwards.
#include <array>
#include <cstdlib>
#include <tuple>
#include <vector>

#include "emu/card/tonalux.h"
#include "support/machine_fixture.h"

namespace {

using emu::TonaluxCard;

constexpr int64_t RATE_HZ = 1193180;
constexpr uint32_t BUFFER = 0x20000;  // a page of its own, as the layer carves it

// The rate clock's last edge at or before `t`.
int64_t edge_at(emu::TimeNs t) {
    const int64_t seconds = t / emu::NS_PER_SECOND, rest = t % emu::NS_PER_SECOND;
    return seconds * RATE_HZ + ((rest + 1) * RATE_HZ - 1) / emu::NS_PER_SECOND;
}

struct Block {
    emu::TimeNs at;
    uint64_t frames;  // frames the DAC had when the handler read the status
    uint32_t dma_at;  // where the 8237 would transfer next
};

// A machine with the card fitted, and the card layer's programming sequences as port writes.
struct CardRig {
    explicit CardRig(emu::MachineSettings s = test::virtual_settings()) : m(s) {}

    TonaluxCard& fit(int dma_channel, int irq = 7,
                     size_t dac_capacity = emu::TonaluxSettings{}.dac_capacity_frames) {
        emu::TonaluxSettings s;
        s.dma_channel = uint8_t(dma_channel);
        s.irq = uint8_t(irq);
        s.dac_capacity_frames = dac_capacity;
        card = &m.add_device<TonaluxCard>(m, s);
        return *card;
    }
    void out(uint16_t port, uint8_t v) { m.io.write(port, v); }
    uint8_t in(uint16_t port) { return m.io.read(port); }

    // The block handler: acknowledge the card, end the interrupt, note what the machine looked like.
    void hook_block_handler(int irq = 7) {
        const uint8_t vector = uint8_t(irq < 8 ? 0x08 + irq : 0x68 + irq);
        m.set_vector(vector, m.add_routine(emu::Owner::Program, emu::layout::PROGRAM_CODE_SEG,
                                           "block handler", [this, irq](pc::Regs&) {
                                               const uint8_t status = in(TonaluxCard::PORT_INT_STATUS);
                                               if (status & 0x08) {
                                                   blocks.push_back(
                                                       {m.now(), card->dac().total(),
                                                        m.dma.physical_address(card->pcm().dma_channel())});
                                                   if (ack) out(TonaluxCard::PORT_INT_STATUS, status);
                                               }
                                               if (irq >= 8) out(0xA0, 0x20);
                                               out(0x20, 0x20);
                                           }));
        if (irq < 8)
            out(0x21, uint8_t(in(0x21) & ~(1 << irq)));
        else
            out(0xA1, uint8_t(in(0xA1) & ~(1 << (irq - 8))));
    }

    // The 8237 side (mask, mode, page, flip-flop, address, count, DMA enable, unmask).
    void program_dma(int ch, uint8_t mode, uint32_t physical, uint16_t length_m1) {
        const bool second = ch >= 4;
        const uint8_t c = uint8_t(ch & 3);
        static constexpr uint8_t PAGE[8] = {0x87, 0x83, 0x81, 0x82, 0x8F, 0x8B, 0x89, 0x8A};
        const uint16_t mask = second ? 0xD4 : 0x0A, mode_port = second ? 0xD6 : 0x0B,
                       ff = second ? 0xD8 : 0x0C;
        const uint16_t address_port = second ? uint16_t(0xC0 + 4 * c) : uint16_t(2 * c);
        const uint16_t count_port = second ? uint16_t(address_port + 2) : uint16_t(address_port + 1);
        const uint16_t address = second ? uint16_t(physical >> 1) : uint16_t(physical);
        const uint16_t count = second ? uint16_t(length_m1 >> 1) : length_m1;
        out(mask, uint8_t(c | 4));
        out(mode_port, uint8_t(mode | c));
        out(PAGE[ch], uint8_t(physical >> 16));
        out(ff, 0);
        out(address_port, uint8_t(address));
        out(address_port, uint8_t(address >> 8));
        out(count_port, uint8_t(count));
        out(count_port, uint8_t(count >> 8));
        cross = uint8_t(cross | 0x80);
        out(TonaluxCard::PORT_CROSS_CTRL, cross);
        out(mask, c);
    }

    // The card side of a DMA start: rate timer, buffer counter, 8259, acknowledge, block interrupt
    // enable, sample size, PCM enable (written twice), both gates.
    void start_card(uint16_t divisor, uint16_t count, int bits, bool mono, bool output = true) {
        out(TonaluxCard::PORT_TIMER_CTRL, 0x36);
        out(TonaluxCard::PORT_RATE_TIMER, uint8_t(divisor));
        out(TonaluxCard::PORT_RATE_TIMER, uint8_t(divisor >> 8));
        out(TonaluxCard::PORT_TIMER_CTRL, 0x74);
        out(TonaluxCard::PORT_BUFFER_COUNTER, uint8_t(count));
        out(TonaluxCard::PORT_BUFFER_COUNTER, uint8_t(count >> 8));
        out(TonaluxCard::PORT_INT_STATUS, 0);
        out(TonaluxCard::PORT_INT_CTRL, uint8_t(in(TonaluxCard::PORT_INT_CTRL) | 0x08));
        const uint8_t size = bits == 12 ? 0x0C : bits == 16 ? 0x04 : 0x00;
        out(TonaluxCard::PORT_SAMPLE_SIZE, uint8_t((in(TonaluxCard::PORT_SAMPLE_SIZE)&0xF3) | size));
        const uint8_t v = uint8_t((cross & 0x8F) | (mono ? 0x20 : 0) | (output ? 0x10 : 0));
        out(TonaluxCard::PORT_CROSS_CTRL, v);
        out(TonaluxCard::PORT_CROSS_CTRL, uint8_t(v | 0x40));
        cross = uint8_t(v | 0x40);
        out(TonaluxCard::PORT_FILTER_CTRL, 0xC0);
        started_at = m.now();
    }

    // What the card has done up to now (it works lazily, so bring it up to date first).
    const emu::DacStage& dac() {
        card->sync();
        return card->dac();
    }
    emu::PcmEngine& pcm() {
        card->sync();
        return card->pcm();
    }

    void run_for(emu::TimeNs duration, emu::TimeNs step = 10'000) {
        const emu::TimeNs end = m.now() + duration;
        while (m.now() < end) m.step(std::min(step, end - m.now()));
    }
    // Rate-timer periods since the start.
    int64_t periods_since_start(int64_t divisor) const {
        return (edge_at(m.now()) - edge_at(started_at)) / divisor;
    }

    emu::Machine m;
    TonaluxCard* card = nullptr;
    uint8_t cross = 0x09;
    bool ack = true;
    emu::TimeNs started_at = 0;
    std::vector<Block> blocks;
};

emu::MachineSettings lenient() {
    emu::MachineSettings s = test::virtual_settings();
    s.strict = false;
    return s;
}

// --- the demo's stream -------------------------------------------------------------------------

class DemoStreamTest : public ::testing::TestWithParam<int> {};

TEST_P(DemoStreamTest, OneSecondOf11025HzStereo16BitFromA64KiBBuffer) {
    CardRig r;
    const int ch = GetParam();
    r.fit(ch);
    r.hook_block_handler();
    for (uint32_t i = 0; i < 16384; ++i) {  // frame i: left i, right -1 - i
        r.m.memory.write16(BUFFER + 4 * i, uint16_t(i));
        r.m.memory.write16(BUFFER + 4 * i + 2, uint16_t(-1 - int(i)));
    }
    r.program_dma(ch, 0x58, BUFFER, 0xFFFF);
    // 1024-byte r.blocks: 1024 byte cycles on channel 1, 512 word cycles on channel 5.
    r.start_card(54, ch >= 4 ? 512 : 1024, 16, false);
    r.run_for(emu::NS_PER_SECOND);

    const int64_t periods = r.periods_since_start(54);
    EXPECT_EQ(periods, 22095) << "1193180 / 54 channel samples a second";
    const emu::DacStage& dac = r.dac();
    ASSERT_EQ(dac.total(), uint64_t(periods / 2));
    for (size_t i = 0; i < dac.size(); ++i) {
        ASSERT_EQ(dac[i].left, int16_t(i)) << i;
        ASSERT_EQ(dac[i].right, int16_t(-1 - int(i))) << i;
        if (i > 0) {
            ASSERT_NEAR(double(dac[i].at_ns - dac[i - 1].at_ns), 108e9 / RATE_HZ, 1.0) << i;
        }
    }

    ASSERT_EQ(r.blocks.size(), 43u) << "a block of 1024 bytes every 512 * 54 rate clocks";
    EXPECT_EQ(int64_t(r.blocks.size()), periods / 512);
    for (size_t k = 0; k < r.blocks.size(); ++k) {
        EXPECT_EQ(r.blocks[k].frames, 256 * (k + 1)) << "the interrupt comes after the block's last frame";
        EXPECT_EQ(r.blocks[k].dma_at, BUFFER + 1024 * (k + 1)) << k;
        if (k > 0) {
            EXPECT_NEAR(double(r.blocks[k].at - r.blocks[k - 1].at), 512 * 54e9 / RATE_HZ, 12'000.0) << k;
        }
    }
    EXPECT_EQ(r.pcm().frame_rate_hz(), 11048u);
    EXPECT_EQ(r.pcm().underruns(), 0u);
    EXPECT_EQ(r.pcm().block_ends(), 43u);
}

INSTANTIATE_TEST_SUITE_P(Channels, DemoStreamTest, ::testing::Values(5, 1),
                         [](const ::testing::TestParamInfo<int>& p) {
                             return "channel" + std::to_string(p.param);
                         });

// --- the buffer counter's unit -----------------------------------------------------------------

TEST(Pcm, TheBufferCounterCountsDmaCyclesOrTwelveBitBytes) {
    // One DMA cycle is a byte on channels 0-3 and a word on 5-7. The counter counts cycles, but
    // with 12-bit samples it counts bytes, two for a word cycle, so the layer's count for 12-bit
    // is the same on either channel. The card interrupts after the cycle that runs the count out;
    // mono, so the DAC's frame count is the number of samples moved by then.
    struct Case {
        int channel, bits;
        uint16_t count;
    };
    const Case cases[] = {{1, 8, 1024},  {5, 8, 512},  {1, 16, 1024}, {5, 16, 512}, {1, 12, 1024},
                          {5, 12, 1024}, {1, 16, 301}, {5, 8, 301},   {3, 8, 2},    {6, 16, 1},
                          {7, 8, 1},     {6, 12, 301}, {7, 12, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "channel " << c.channel << ", " << c.bits << "-bit, count " << c.count);
        CardRig t;
        t.fit(c.channel);
        t.hook_block_handler();
        t.program_dma(c.channel, 0x58, BUFFER, 0x0FFF);
        t.start_card(108, c.count, c.bits, true);
        t.run_for(500'000'000);
        const uint64_t unit = c.channel >= 4 ? 2 : 1, sample = c.bits == 8 ? 1 : 2;
        const uint64_t counts_per_cycle = c.bits == 12 ? unit : 1;
        ASSERT_GE(t.blocks.size(), 3u);
        for (size_t k = 0; k < t.blocks.size(); ++k) {
            // The first sample period whose cycles reach k * count (each period pulls what it lacks).
            const uint64_t cycles = ((k + 1) * c.count + counts_per_cycle - 1) / counts_per_cycle;
            const uint64_t samples = ((cycles - 1) * unit + 1 + sample - 1) / sample;
            ASSERT_EQ(t.blocks[k].frames, samples) << "block " << k;
        }
        EXPECT_EQ(t.pcm().dma_cycles() * counts_per_cycle / c.count, t.blocks.size());
    }
}

TEST(Pcm, EightBitMonoSamplesComeOutAsSigned16BitAndTwoRideInAWord) {
    for (int ch : {1, 5}) {
        CardRig t;
        t.fit(ch);
        t.hook_block_handler();
        for (uint32_t i = 0; i < 4096; ++i) t.m.memory.write8(BUFFER + i, uint8_t(i * 13));
        t.program_dma(ch, 0x58, BUFFER, 4095);
        t.start_card(108, ch >= 4 ? 512 : 1024, 8, true);  // the layer's counts for 4096 bytes in 4 r.blocks
        t.run_for(500'000'000);
        ASSERT_GE(t.blocks.size(), 4u);
        // The block ends with the DMA cycle that fetches its last byte; on channel 5 that word
        // also carries the block's last sample, which is still to be played.
        for (size_t k = 0; k < t.blocks.size(); ++k)
            EXPECT_EQ(t.blocks[k].frames, 1024 * (k + 1) - (ch >= 4 ? 1 : 0)) << ch;
        const emu::DacStage& dac = t.dac();
        for (size_t i = 0; i < dac.size(); ++i) {
            const int16_t expect = int16_t((int(uint8_t((i % 4096) * 13)) - 128) * 256);
            ASSERT_EQ(dac[i].left, expect) << ch << " sample " << i;
            ASSERT_EQ(dac[i].right, expect);
        }
        EXPECT_GT(dac.size(), 4096u) << "the auto-initialised buffer came round again";
    }
}

TEST(Pcm, TwelveBitSamplesDropTheLowFourBits) {
    CardRig r;
    r.fit(5);
    r.m.memory.write16(BUFFER, 0x1234);
    r.m.memory.write16(BUFFER + 2, 0xFFFF);
    r.program_dma(5, 0x58, BUFFER, 3);
    r.start_card(108, 1000, 12, false);
    r.run_for(1'000'000);
    ASSERT_GE(r.dac().size(), 1u);
    EXPECT_EQ(r.dac()[0], (emu::DacFrame{r.dac()[0].at_ns, 0x1230, int16_t(0xFFF0)}));
}

TEST(Pcm, TheCardsDmaRequestShowsInTheStatusRegisterWhileItPlays) {
    struct Case {
        int channel;
        uint16_t status_port;
        uint8_t request_bit;
    };
    for (const Case& c : {Case{1, 0x08, 0x20}, Case{5, 0xD0, 0x20}, Case{3, 0x08, 0x80}}) {
        SCOPED_TRACE(c.channel);
        CardRig r;
        r.fit(c.channel);
        r.hook_block_handler();
        r.program_dma(c.channel, 0x58, BUFFER, 0x0FFF);
        EXPECT_EQ(r.in(c.status_port) & 0xF0, 0) << "DMA enabled, the engine not yet running";
        r.start_card(108, 1024, 8, true);
        EXPECT_EQ(r.in(c.status_port) & 0xF0, c.request_bit) << "running: the card requests";
        r.run_for(1'000'000);
        EXPECT_EQ(r.in(c.status_port) & 0xF0, c.request_bit);
        r.out(TonaluxCard::PORT_CROSS_CTRL, uint8_t(r.cross & ~0x40));  // PCM enable off
        EXPECT_EQ(r.in(c.status_port) & 0xF0, 0);
    }
}

// --- gates, enables and the DMA side -----------------------------------------------------------

TEST(Pcm, PausingTheRateGateHoldsThePlaceAndResumingGoesOn) {
    CardRig r;
    r.fit(5);
    for (uint32_t i = 0; i < 0x8000; ++i) r.m.memory.write16(BUFFER + 2 * i, uint16_t(i));
    r.program_dma(5, 0x58, BUFFER, 0xFFFF);
    r.start_card(54, 512, 16, true);
    r.run_for(10'000'000);
    const uint64_t before = r.dac().total();
    ASSERT_GT(before, 0u);
    r.out(TonaluxCard::PORT_FILTER_CTRL, 0x80);  // rate-timer gate off
    r.run_for(50'000'000);
    EXPECT_EQ(r.dac().total(), before);
    r.out(TonaluxCard::PORT_FILTER_CTRL, 0xC0);
    r.run_for(10'000'000);
    ASSERT_GT(r.dac().total(), before);
    const emu::DacStage& dac = r.dac();
    for (size_t i = 0; i < dac.size(); ++i)
        ASSERT_EQ(dac[i].left, int16_t(i)) << "no sample lost or repeated";
    const emu::TimeNs gap = dac[before].at_ns - dac[before - 1].at_ns;
    EXPECT_GT(gap, 50'000'000);
}

TEST(Pcm, AMaskedChannelStarvesTheDacWhichHoldsItsLastSample) {
    CardRig r;
    r.fit(1);
    r.hook_block_handler();
    for (uint32_t i = 0; i < 0x10000; i += 2) r.m.memory.write16(BUFFER + i, uint16_t(1000 + i));
    r.program_dma(1, 0x58, BUFFER, 0xFFFF);
    r.start_card(54, 1024, 16, true);
    r.run_for(5'000'000);
    const uint64_t played = r.dac().total();
    const int16_t last = r.dac()[played - 1].left;
    r.out(0x0A, 0x05);  // mask channel 1
    r.run_for(50'000'000);
    EXPECT_GT(r.pcm().underruns(), 1000u);
    for (size_t i = played; i < r.dac().size(); ++i) ASSERT_EQ(r.dac()[i].left, last);
    EXPECT_TRUE(r.blocks.empty()) << "no DMA cycle, no count: the block does not end";
    r.out(0x0A, 0x01);
    r.run_for(30'000'000);
    EXPECT_EQ(r.dac()[r.dac().size() - 1].left, int16_t(1000 + 2 * (r.pcm().dma_cycles() / 2 - 1)));
    EXPECT_EQ(r.blocks.size(), 1u) << "counting goes on where it stopped";
}

TEST(Pcm, RecordingWritesTheAdcsSamplesToMemory) {
    CardRig r;
    r.fit(5);
    int16_t next = 100;
    r.pcm().adc_input = [&next](int side) { return int16_t(side == 0 ? next++ : -next); };
    r.program_dma(5, 0x54, BUFFER, 0x0FFF);
    r.start_card(108, 256, 16, false, false);
    r.run_for(20'000'000);
    const uint64_t cycles = r.pcm().dma_cycles();
    ASSERT_GT(cycles, 100u);
    for (uint32_t i = 0; i + 1 < cycles; i += 2) {
        const int16_t left = int16_t(r.m.memory.read16(BUFFER + 2 * i));
        EXPECT_EQ(left, int16_t(100 + i / 2));
        EXPECT_EQ(int16_t(r.m.memory.read16(BUFFER + 2 * i + 2)), int16_t(-(101 + int(i / 2))));
    }
    EXPECT_EQ(r.dac().total(), 0u);
}

TEST(Pcm, WithoutPcmEnableOrDmaEnableNothingMoves) {
    CardRig r;
    r.fit(5);
    r.program_dma(5, 0x58, BUFFER, 0xFFFF);
    r.start_card(54, 512, 16, false);
    r.out(TonaluxCard::PORT_CROSS_CTRL, 0x99);  // PCM enable off
    r.run_for(10'000'000);
    EXPECT_EQ(r.pcm().dma_cycles(), 0u);
    r.out(TonaluxCard::PORT_CROSS_CTRL, 0x59);  // PCM on, DMA enable off: the counter counts periods
    r.hook_block_handler();
    r.run_for(30'000'000);
    EXPECT_EQ(r.pcm().dma_cycles(), 0u);
    EXPECT_EQ(r.blocks.size(), 1u) << "512 periods of 54 clocks: one count-out in 30 ms";
}

// --- the block interrupt -----------------------------------------------------------------------

TEST(Pcm, TheLineStaysUpUntilAcknowledgedSoAnUnacknowledgedBlockHidesTheNext) {
    CardRig r;
    r.fit(5);
    r.ack = false;  // the handler ends the interrupt but leaves the card's status set
    r.hook_block_handler();
    r.program_dma(5, 0x58, BUFFER, 0xFFFF);
    r.start_card(54, 64, 16, false);
    r.run_for(20'000'000);
    EXPECT_EQ(r.blocks.size(), 1u) << "the 8259 sees one rising edge";
    EXPECT_TRUE(r.card->irq_asserted());
    EXPECT_EQ(r.in(TonaluxCard::PORT_INT_STATUS), 0x08);
    EXPECT_GT(r.pcm().block_ends(), 5u);
    r.out(TonaluxCard::PORT_INT_STATUS, 0x00);  // any value acknowledges
    EXPECT_FALSE(r.card->irq_asserted());
    EXPECT_EQ(r.in(TonaluxCard::PORT_INT_STATUS), 0x00);
    r.run_for(3'000'000);
    EXPECT_EQ(r.blocks.size(), 2u);
}

TEST(Pcm, TheBlockInterruptEnableGatesTheLineNotTheStatus) {
    CardRig r;
    r.fit(5);
    r.hook_block_handler();
    r.program_dma(5, 0x58, BUFFER, 0xFFFF);
    r.start_card(54, 64, 16, false);
    r.out(TonaluxCard::PORT_INT_CTRL, uint8_t(r.in(TonaluxCard::PORT_INT_CTRL) & ~0x08));
    r.run_for(5'000'000);
    EXPECT_TRUE(r.blocks.empty());
    EXPECT_EQ(r.in(TonaluxCard::PORT_INT_STATUS)&0x08, 0x08);
    r.out(TonaluxCard::PORT_INT_CTRL, uint8_t(r.in(TonaluxCard::PORT_INT_CTRL) | 0x08));
    r.run_for(10'000);
    EXPECT_EQ(r.blocks.size(), 1u) << "enabling a pending block raises the line";
}

TEST(Pcm, ACardOnBusLine2InterruptsOnIrq9ThroughTheBiosRedirect) {
    CardRig r;
    r.fit(5, 2);
    r.hook_block_handler(2);                   // on INT 0Ah, ending at the master only, as for IRQ 2
    r.out(0xA1, uint8_t(r.in(0xA1) & ~0x02));  // IRQ 9 unmasked at the slave
    r.program_dma(5, 0x58, BUFFER, 0xFFFF);
    r.start_card(54, 512, 16, false);
    r.run_for(100'000'000);
    EXPECT_EQ(r.card->machine_irq(), 9);
    EXPECT_EQ(r.blocks.size(), 4u);
}

// --- what is heard ------------------------------------------------------------------------------

struct Heard : emu::AudioOut {
    std::vector<int16_t> lr;
    void write(const int16_t* left_right, size_t frames, uint32_t) override {
        lr.insert(lr.end(), left_right, left_right + 2 * frames);
    }
};

TEST(Pcm, TheOutputIsTheDacsFramesThroughTheMixerWithOrWithoutAHistory) {
    // The engine hands its frames to the mixer in runs, apart from the DAC stage's history. Each
    // format is played by a card that keeps the history and is synced rarely (long runs), and by
    // one that keeps none and is synced often (runs of a sample or two): the kept frames must be
    // the buffer's samples in order, each at its time, and both cards must sound like the kept
    // frames mixed one by one. Blocks of an odd count leave a stereo run's left pending.
    struct Case {
        int channel, bits;
        bool mono;
        uint16_t count;
    };
    const Case cases[] = {{5, 16, false, 301}, {5, 16, true, 512},  {5, 12, false, 1024}, {1, 8, false, 301},
                          {1, 8, true, 1024},  {1, 16, false, 512}, {5, 8, false, 301},   {6, 12, true, 301},
                          {2, 12, false, 301}, {7, 8, true, 301}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "channel " << c.channel << ", " << c.bits << "-bit, "
                                        << (c.mono ? "mono" : "stereo") << ", count " << c.count);
        std::array<emu::MixerInputSetting, emu::MIXER_INPUTS> mixer{};
        mixer[emu::PCM_LEFT_INPUT] = {87, true};
        mixer[emu::PCM_RIGHT_INPUT] = {65, false};
        std::vector<int16_t> heard[2];
        std::vector<emu::DacFrame> kept;
        for (const bool history : {true, false}) {
            CardRig r;
            r.fit(c.channel, 7, history ? size_t(1) << 16 : 0);
            Heard out;
            r.card->set_audio_out(&out);
            r.hook_block_handler();
            for (uint32_t i = 0; i < 0x4000; ++i) r.m.memory.write8(BUFFER + i, uint8_t(i * 37 + (i >> 7)));
            for (const auto& [input, level, path] : {std::tuple{6, 87, 0x40}, std::tuple{13, 65, 0x00}}) {
                r.out(0x0788, uint8_t(input));
                r.out(0x0789, uint8_t(level));
                r.out(0x078B, uint8_t(path));
            }
            r.program_dma(c.channel, 0x58, BUFFER, 0x3FFF);
            r.start_card(54, c.count, c.bits, c.mono);
            const emu::TimeNs end = r.m.now() + 300'000'000, step = history ? 3'000'000 : 7'000;
            while (r.m.now() < end) {
                r.m.step(std::min(step, end - r.m.now()));
                r.card->sync();
            }
            if (history) {
                kept = r.dac().frames();
                ASSERT_EQ(r.dac().total(), kept.size());
            } else {
                EXPECT_EQ(r.dac().size(), 0u);
                EXPECT_EQ(r.dac().total(), kept.size());
            }
            heard[history ? 0 : 1] = out.lr;
        }
        ASSERT_GT(kept.size(), 3000u);
        // The buffer's bytes one after another, as samples of the size, in frames.
        const auto byte_at = [](size_t i) { return uint8_t((i % 0x4000) * 37 + ((i % 0x4000) >> 7)); };
        const auto sample = [&](size_t s) {
            if (c.bits == 8) return int16_t((int(byte_at(s)) - 128) * 256);
            const uint16_t word = uint16_t(byte_at(2 * s) | (byte_at(2 * s + 1) << 8));
            return int16_t(c.bits == 12 ? word & 0xFFF0 : word);
        };
        for (size_t k = 0; k < kept.size(); ++k) {
            const int16_t left = sample(c.mono ? k : 2 * k), right = sample(c.mono ? k : 2 * k + 1);
            ASSERT_EQ(kept[k], (emu::DacFrame{kept[k].at_ns, left, right})) << k;
        }
        // Each frame was converted at the rate-clock edge of its last sample, to the nanosecond.
        const int64_t first_edge = edge_at(kept[0].at_ns), edges_per_frame = c.mono ? 54 : 108;
        for (size_t k = 0; k < kept.size(); ++k)
            ASSERT_EQ(kept[k].at_ns,
                      (first_edge + int64_t(k) * edges_per_frame) * emu::NS_PER_SECOND / RATE_HZ)
                << k;
        emu::AnalogStage one_by_one;
        Heard expected;
        one_by_one.set_output(&expected);
        for (const emu::DacFrame& f : kept) one_by_one.render_frame(mixer, f.left, f.right, 11048);
        one_by_one.flush();
        EXPECT_EQ(heard[0], expected.lr);
        EXPECT_EQ(heard[1], expected.lr);
    }
}

// --- a buffer across a page boundary -----------------------------------------------------------

TEST(Pcm, ABufferAcrossA64KiBBoundaryStopsTheRun) {
    CardRig r;
    r.fit(1);
    r.program_dma(1, 0x58, 0x2F000, 0x1FFF);  // 8 KiB from 2F000h: crosses into page 3
    r.start_card(54, 1024, 16, true);
    try {
        r.run_for(200'000'000);
        FAIL() << "the wrap was not reported";
    } catch (const emu::MachineFault& fault) {
        EXPECT_NE(std::string(fault.what()).find("a DMA transfer wraps within its page"), std::string::npos)
            << fault.what();
    }
    EXPECT_EQ(r.card->pcm().dma_cycles(), 0x1000u) << "stopped at the first byte past 2FFFFh";
}

TEST(Pcm, ABufferAcrossA128KiBBoundaryIsHeardFromThePagesStart) {
    CardRig r(lenient());
    r.fit(5);
    r.m.memory.write16(0x3FFFE, 0x1111);
    r.m.memory.write16(0x20000, 0x2222);
    r.m.memory.write16(0x40000, 0x4444);
    r.program_dma(5, 0x58, 0x3FFFE, 0x0FFF);
    r.start_card(54, 512, 16, true);
    r.run_for(1'000'000);
    ASSERT_GE(r.dac().size(), 2u);
    EXPECT_EQ(r.dac()[0].left, 0x1111);
    EXPECT_EQ(r.dac()[1].left, 0x2222) << "the word after 3FFFEh comes from 20000h, not 40000h";
}

}  // namespace
