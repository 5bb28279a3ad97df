// The 8237 pair as a program programs it through the ports, and as a device pulls data through it.
#include <vector>

#include "support/machine_fixture.h"

namespace {

// Drives the machine's DMA pair through its I/O ports and compares registers, memory and callbacks
// with what the writes should give. A test programs a channel with program(), runs cycles with
// pull() or m.dma.transfer(), then reads state back through ports or accessors. The constructor's
// callbacks collect terminal counts and page wraps in tc and wraps, which keep growing through a
// test unless it clears them. Later checks therefore look at the last entry or the running size.
// Software requests need no transfer() call: the port write that lets them proceed runs their
// cycles.
class DmaTest : public test::MachineTest {
  protected:
    DmaTest() {
        m.dma.on_terminal_count = [this](int ch) { tc.push_back(ch); };
        m.dma.on_page_wrap = [this](int ch, uint32_t at) { wraps.push_back({ch, at}); };
    }
    void out(uint16_t port, uint8_t v) { m.io.write(port, v); }
    uint8_t in(uint16_t port) { return m.io.read(port); }

    // The ports that serve one channel. `local` is the channel's number within its own chip, 0-3,
    // which the mask and mode registers take in their low two bits.
    struct Ports {
        uint16_t mask, mode, flip_flop, address, count, page;
        uint8_t local;
    };
    static Ports ports(int ch) {
        // Page register ports do not follow channel order, hence a table indexed by channel.
        static constexpr uint8_t PAGE[8] = {0x87, 0x83, 0x81, 0x82, 0x8F, 0x8B, 0x89, 0x8A};
        if (ch < 4) return {0x0A, 0x0B, 0x0C, uint16_t(ch * 2), uint16_t(ch * 2 + 1), PAGE[ch], uint8_t(ch)};
        const int c = ch - 4;
        // The second chip's registers lie two ports apart, so a channel's address and count take
        // four. Channel 6 has c = 2: address port C8h, count port CAh, page port 89h.
        return {0xD4, 0xD6, 0xD8, uint16_t(0xC0 + c * 4), uint16_t(0xC2 + c * 4), PAGE[ch], uint8_t(c)};
    }
    // The programming sequence of the card layer: mask, mode, page, flip-flop, address, count,
    // unmask. `address` and `count` are what the registers get (words on channels 5-7).
    void program(int ch, uint8_t mode, uint8_t page, uint16_t address, uint16_t count) {
        const Ports p = ports(ch);
        // Bit 2 set masks the channel named in bits 0-1. The last write, with bit 2 clear, opens
        // it again once the registers are complete.
        out(p.mask, uint8_t(p.local | 4));
        out(p.mode, uint8_t(mode | p.local));
        out(p.page, page);
        // The write itself resets the flip-flop, whatever the value, so the next byte counts as a
        // low byte. The four register writes that follow toggle it back to low.
        out(p.flip_flop, 0);
        out(p.address, uint8_t(address));
        out(p.address, uint8_t(address >> 8));
        out(p.count, uint8_t(count));
        out(p.count, uint8_t(count >> 8));
        out(p.mask, p.local);
    }
    // For memory-to-device cycles only. The expectation is not fatal: after a refused cycle the
    // test goes on with whatever is in `data`.
    uint16_t pull(int ch) {
        uint16_t data = 0;
        EXPECT_EQ(m.dma.transfer(ch, data), emu::DmaCycle::MemoryToDevice);
        return data;
    }

    // Channel numbers in the order their terminal counts came, so a 0 here means channel 0.
    std::vector<int> tc;
    // A reported rollover: the channel and the physical address of the first cycle after it.
    // Equality lets whole lists be compared.
    struct Wrap {
        int channel;
        uint32_t at;
        bool operator==(const Wrap&) const = default;
    };
    std::vector<Wrap> wraps;
};

TEST_F(DmaTest, FlipFlopPairsTheBytesAndIsSharedByAllRegistersOfAChip) {
    out(0x0C, 0);
    // Port 02h is channel 1's address register, low byte first: 34h then 12h gives 1234h, in base
    // and current alike.
    out(0x02, 0x34);
    out(0x02, 0x12);
    EXPECT_EQ(m.dma.first.base_address(1), 0x1234);
    EXPECT_EQ(m.dma.first.current_address(1), 0x1234);
    // One flip-flop per chip: a lone low byte leaves it pointing at the high byte of any register.
    out(0x04, 0xAA);
    // The AAh went to channel 2's address, and this goes to its count. The flip-flop now points at
    // the high byte, so 77h makes 7700h over a low byte still zero.
    out(0x05, 0x77);
    EXPECT_EQ(m.dma.first.base_count(2), 0x7700) << "the byte after the odd one is taken as a high byte";
    out(0x0C, 0);
    EXPECT_EQ(in(0x02), 0x34);
    EXPECT_EQ(in(0x02), 0x12);
    EXPECT_TRUE(m.dma.second.flip_flop() == false) << "the second chip has its own flip-flop";
    out(0xD8, 0);
    out(0xC8, 0x78);
    out(0xC8, 0x56);
    EXPECT_EQ(m.dma.second.base_address(2), 0x5678);
    // C9h reaches the same register as C8h. Two writes have brought the flip-flop back to low, so
    // the read gives 78h, not 56h.
    EXPECT_EQ(in(0xC9), 0x78) << "address line 0 is not decoded on the second controller";
}

TEST_F(DmaTest, TheLayersSequenceOnChannel5MovesWordsFromThePageAndAutoInitialises) {
    // Each word holds its own word address cut to 16 bits, so the words at 20000h, 20002h and
    // 2FFFEh hold 0, 1 and 7FFFh. A skipped or repeated word shows at once.
    for (uint32_t a = 0x20000; a < 0x30000; a += 2) m.memory.write16(a, uint16_t(a >> 1));
    // 58h is single mode, read transfer, auto-initialise. The count register holds transfers minus
    // one: 7FFFh means 32768 words, or 64 KiB.
    program(5, 0x58, 2, 0x0000, 0x7FFF);
    // The byte written was 59h, with local channel 1 in the low bits. mode() gives it without
    // them.
    EXPECT_EQ(m.dma.second.mode(1), 0x58);
    EXPECT_EQ(m.dma.page(5), 2);
    EXPECT_EQ(m.dma.second.base_count(1), 0x7FFF);
    EXPECT_FALSE(m.dma.second.masked(1));
    EXPECT_EQ(m.dma.physical_address(5), 0x20000u);
    // ASSERT stops at the first mismatch instead of reporting thousands.
    for (uint32_t i = 0; i < 0x8000; ++i) ASSERT_EQ(pull(5), uint16_t((0x20000 + 2 * i) >> 1)) << i;
    EXPECT_EQ(tc, std::vector<int>{5}) << "32768 words: one terminal count";
    // Status bits 0-3 are terminal counts by local channel, so channel 5 is bit 1. Reading clears
    // them, which is why the next line reads again.
    EXPECT_EQ(in(0xD0) & 0x02, 0x02) << "status shows channel 5's terminal count";
    EXPECT_EQ(in(0xD0) & 0x0F, 0x00) << "reading the status cleared it";
    EXPECT_EQ(m.dma.physical_address(5), 0x20000u) << "auto-initialised to the base";
    EXPECT_FALSE(m.dma.second.masked(1));
    EXPECT_EQ(pull(5), uint16_t(0x20000 >> 1));
    EXPECT_TRUE(wraps.empty());
}

TEST_F(DmaTest, TheLayersSequenceOnChannel1MovesBytesFromThePageAndAutoInitialises) {
    // Multiplying by an odd number gives 256 different bytes in a row, so an address off by a few
    // shows up.
    for (uint32_t a = 0x20000; a < 0x30000; ++a) m.memory.write8(a, uint8_t(a * 7));
    program(1, 0x58, 2, 0x0000, 0xFFFF);
    EXPECT_EQ(m.dma.first.mode(1), 0x58);
    EXPECT_EQ(m.dma.first.base_count(1), 0xFFFF);
    // The last byte comes from 2FFFFh. The address rolls over just as the base is reloaded, and no
    // cycle runs past the end, so no wrap is due.
    for (uint32_t i = 0; i < 0x10000; ++i) ASSERT_EQ(pull(1), uint8_t((0x20000 + i) * 7)) << i;
    EXPECT_EQ(tc, std::vector<int>{1});
    EXPECT_EQ(in(0x08) & 0x0F, 0x02);
    EXPECT_EQ(m.dma.physical_address(1), 0x20000u);
    EXPECT_TRUE(wraps.empty()) << "a buffer that ends on the boundary does not wrap";
}

TEST_F(DmaTest, WithoutAutoInitialiseTheChannelMasksItselfAtTerminalCount) {
    program(3, 0x48, 1, 0x0100, 2);  // three bytes
    for (int i = 0; i < 3; ++i) pull(3);
    EXPECT_EQ(tc, std::vector<int>{3});
    EXPECT_TRUE(m.dma.first.masked(3));
    uint16_t data = 0;
    EXPECT_EQ(m.dma.transfer(3, data), emu::DmaCycle::NoAck);
    // The count passes through zero: 2, 1, 0, then FFFFh, where terminal count falls. Without
    // auto-initialise nothing is reloaded, so the address stays three past its start.
    EXPECT_EQ(m.dma.first.current_count(3), 0xFFFF);
    EXPECT_EQ(m.dma.first.current_address(3), 0x0103);
}

TEST_F(DmaTest, ATransferPastTheEndOfItsPageWrapsToThePagesStartOnBothControllers) {
    m.memory.write8(0x2FFFF, 0xAB);
    m.memory.write8(0x20000, 0xCD);
    // A marker just above the page: reading EEh would mean the address had carried into the page
    // number.
    m.memory.write8(0x30000, 0xEE);
    m.memory.write8(0x20001, 0xEF);
    program(1, 0x48, 2, 0xFFFF, 2);
    EXPECT_EQ(pull(1), 0xAB);
    EXPECT_TRUE(wraps.empty());
    EXPECT_EQ(pull(1), 0xCD) << "the address rolls over within page 2, the page register is untouched";
    EXPECT_EQ(pull(1), 0xEF);
    EXPECT_EQ(wraps, (std::vector<Wrap>{{1, 0x20000}})) << "reported once, at the first cycle past the end";

    // On a word channel page 3 counts as 2, giving 20000h, and word FFFFh adds 1FFFEh: 3FFFEh. The
    // next word address is 0, back at 20000h. The second write also replaces the CDh and EFh bytes
    // used above.
    m.memory.write16(0x3FFFE, 0x1111);
    m.memory.write16(0x20000, 0x2222);
    program(6, 0x48, 3, 0xFFFF, 1);  // page 3: bit 0 is not used; word 0xFFFF is 3FFFEh
    EXPECT_EQ(m.dma.physical_address(6), 0x3FFFEu);
    EXPECT_EQ(pull(6), 0x1111);
    EXPECT_EQ(pull(6), 0x2222) << "a word channel wraps within its 128 KiB page";
    EXPECT_EQ(wraps.back(), (Wrap{6, 0x20000}));
    EXPECT_EQ(wraps.size(), 2u);

    // A new address written after the rollover: the next cycle is no wrap.
    program(1, 0x48, 2, 0xFFFF, 4);
    EXPECT_EQ(pull(1), 0xAB);
    // The rollover has already left the current address at 0, so this writes the value it holds.
    // Only the write itself can tell the next cycle that it is no wrap.
    out(0x0C, 0);
    out(0x02, 0x00);
    out(0x02, 0x00);
    EXPECT_EQ(pull(1), 0x22);  // 20000h, as the word channel left it
    EXPECT_EQ(wraps.size(), 2u) << "the address register was written since";
}

TEST_F(DmaTest, WordChannelsTakeAddressBit16FromThePageAndShiftTheWordAddress) {
    struct Case {
        uint8_t page;
        uint16_t word_address;
        uint32_t physical;
    };
    // The physical address is the page without bit 0, shifted left 16, plus twice the word
    // address. Page 05h with 1234h: 40000h + 2468h = 42468h. Pages 02h and 03h therefore give the
    // same result.
    const Case cases[] = {{0x02, 0x0000, 0x20000},
                          {0x02, 0x8000, 0x30000},
                          {0x03, 0x8000, 0x30000},
                          {0x05, 0x1234, 0x42468},
                          {0x0E, 0xFFFF, 0xFFFFE}};
    for (const Case& c : cases) {
        // A count of 0 is a single transfer. It ends in terminal count and masks the channel, and
        // the next program() opens it again.
        program(7, 0x48, c.page, c.word_address, 0);
        EXPECT_EQ(m.dma.physical_address(7), c.physical) << int(c.page) << " " << c.word_address;
        m.memory.write16(c.physical, 0xBEEF);
        EXPECT_EQ(pull(7), 0xBEEF);
    }
}

TEST_F(DmaTest, DecrementRecordingAndVerifyCycles) {
    m.memory.write8(0x50010, 0x11);
    m.memory.write8(0x5000F, 0x22);
    program(2, 0x48 | 0x20, 5, 0x0010, 1);  // read, decrement
    EXPECT_EQ(pull(2), 0x11);
    EXPECT_EQ(pull(2), 0x22);

    program(5, 0x44, 6, 0x0800, 0);  // write transfer (device to memory): 60000h + 1000h
    uint16_t data = 0xA55A;
    EXPECT_EQ(m.dma.transfer(5, data), emu::DmaCycle::DeviceToMemory);
    EXPECT_EQ(m.memory.read16(0x61000), 0xA55A);

    m.memory.write8(0x70000, 0x99);
    // Verify runs the address and count but leaves memory alone. Its single cycle still ends in
    // terminal count, reported for channel 0.
    program(0, 0x40, 7, 0x0000, 0);  // verify
    data = 0x1234;
    EXPECT_EQ(m.dma.transfer(0, data), emu::DmaCycle::Verify);
    EXPECT_EQ(m.memory.read8(0x70000), 0x99);
    EXPECT_EQ(tc.back(), 0);
}

TEST_F(DmaTest, ChannelsAreServedOnlyWhenUnmaskedEnabledAndCascadedThroughChannel4) {
    // The long count keeps channel 1 far from terminal count, so each refusal below comes from the
    // bit just written.
    program(1, 0x58, 2, 0, 0xFFFF);
    uint16_t data;
    EXPECT_TRUE(m.dma.serves(1)) << "the POST left channel 4 cascading the first controller";
    out(0xD4, 0x04);  // mask channel 4: the first controller loses the bus
    EXPECT_EQ(m.dma.transfer(1, data), emu::DmaCycle::NoAck);
    out(0xD4, 0x00);
    out(0x08, 0x04);  // command: controller disabled
    EXPECT_EQ(m.dma.transfer(1, data), emu::DmaCycle::NoAck);
    out(0x08, 0x00);
    // This register sets the four masks at once, one bit per channel: 02h masks channel 1 and
    // opens the other three.
    out(0x0F, 0x02);  // all-mask register
    EXPECT_EQ(m.dma.transfer(1, data), emu::DmaCycle::NoAck);
    program(3, 0x58, 2, 0, 0xFFFF);
    // Writing 08h also clears channel 1's mask, so the transfer on channel 1 below is served
    // without reprogramming.
    out(0x0F, 0x08);  // its bit 3: channel 3 alone
    EXPECT_EQ(m.dma.transfer(3, data), emu::DmaCycle::NoAck);
    EXPECT_EQ(m.dma.transfer(1, data), emu::DmaCycle::MemoryToDevice);
    out(0x0E, 0);  // clear all masks
    EXPECT_EQ(m.dma.transfer(1, data), emu::DmaCycle::MemoryToDevice);
    EXPECT_EQ(m.dma.transfer(4, data), emu::DmaCycle::NoAck) << "channel 4 is the cascade";
    out(0xD6, 0x48);  // even programmed as a single channel, no device is wired to it
    EXPECT_FALSE(m.dma.serves(4));
    EXPECT_EQ(m.dma.transfer(4, data), emu::DmaCycle::NoAck);
    // Channel 4 goes back to cascade mode, so the last refusal comes from the masks that master
    // clear sets, not from a lost bus.
    out(0xD6, 0xC0);
    out(0x0D, 0);  // master clear
    EXPECT_EQ(m.dma.first.mask(), 0x0F);
    EXPECT_FALSE(m.dma.first.flip_flop());
    EXPECT_EQ(m.dma.first.base_count(1), 0xFFFF) << "master clear keeps the channel registers";
    EXPECT_EQ(m.dma.transfer(1, data), emu::DmaCycle::NoAck);
}

TEST_F(DmaTest, WriteOnlyRegistersReadAsOpenBusAndPageRegistersReadBack) {
    for (int port : {0x09, 0x0A, 0x0B, 0x0C, 0x0E, 0x0F, 0xD2, 0xD4, 0xD6, 0xD8, 0xDC, 0xDE})
        EXPECT_EQ(in(uint16_t(port)), 0xFF) << std::hex << port;
    // A different value in each of the sixteen ports, so a read or page() that picks the wrong
    // port cannot match. Channel 0's page comes from port 87h and channel 7's from 8Ah.
    for (uint16_t port = 0x80; port <= 0x8F; ++port) out(port, uint8_t(port ^ 0x5A));
    for (uint16_t port = 0x80; port <= 0x8F; ++port) EXPECT_EQ(in(port), uint8_t(port ^ 0x5A));
    EXPECT_EQ(m.dma.page(0), 0x87 ^ 0x5A);
    EXPECT_EQ(m.dma.page(7), 0x8A ^ 0x5A);
}

TEST_F(DmaTest, AByteWrittenGoesIntoBaseAndCurrentEachKeepingItsOtherByte) {
    // The current registers have moved on from the base (five bytes pulled); then one or two bytes
    // are written through the flip-flop.
    struct Case {
        const char* name;
        bool count;                  // the count register, else the address register
        uint16_t base;               // as programmed
        std::vector<uint8_t> bytes;  // written after clearing the flip-flop
        uint16_t want_base, want_current;
    };
    // Five pulls take the address from 12FEh to 1303h and the count from 0102h to 00FDh. The high
    // bytes of base and current then differ, so a low byte of 00h gives 1200h in the base but
    // 1300h in the current register.
    const Case cases[] = {
        {"address low byte", false, 0x12FE, {0x00}, 0x1200, 0x1300},
        {"address both bytes", false, 0x12FE, {0x00, 0x40}, 0x4000, 0x4000},
        {"count low byte", true, 0x0102, {0x05}, 0x0105, 0x0005},
        {"count both bytes", true, 0x0102, {0x05, 0x02}, 0x0205, 0x0205},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The register not under test gets a fixed start value. The counts used are well above
        // five, so no auto-initialise reload falls among the pulls.
        program(3, 0x58, 4, c.count ? 0x12FE : c.base, c.count ? c.base : 0x0102);
        for (int i = 0; i < 5; ++i) pull(3);
        out(0x0C, 0);
        // Ports 06h and 07h are channel 3's address and count. A one-byte case leaves the
        // flip-flop at the high byte, and the next program() resets it.
        for (uint8_t b : c.bytes) out(c.count ? 0x07 : 0x06, b);
        if (c.count) {
            EXPECT_EQ(m.dma.first.base_count(3), c.want_base);
            EXPECT_EQ(m.dma.first.current_count(3), c.want_current);
        } else {
            EXPECT_EQ(m.dma.first.base_address(3), c.want_base);
            EXPECT_EQ(m.dma.first.current_address(3), c.want_current);
        }
    }
}

TEST_F(DmaTest, StatusRequestBitsShowDreqLinesAndSoftwareRequests) {
    // The controller is disabled so that the software requests stay pending.
    struct Case {
        const char* name;
        std::vector<int> dreq;                // channels whose DREQ line is high
        std::vector<uint8_t> requests;        // request register writes (second controller)
        uint8_t first_status, second_status;  // bits 4-7
    };
    // A request write sets the request when bit 2 is set, for the local channel in bits 0-1: 07h
    // is channel 7, seen as status bit 7 (80h). 01h clears what 05h set. Line and software request
    // share one status bit per channel.
    const Case cases[] = {
        {"nothing requests", {}, {}, 0x00, 0x00},
        {"a device on channel 1 and one on channel 5", {1, 5}, {}, 0x20, 0x20},
        {"a software request on channel 7", {}, {0x07}, 0x00, 0x80},
        {"both kinds on channel 6", {6}, {0x06}, 0x00, 0x40},
        {"a software request set, then cleared", {}, {0x05, 0x01}, 0x00, 0x00},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int ch = 0; ch < 8; ++ch) m.dma.set_dreq(ch, false);
        // Disable first, then drop requests a previous case left pending. Channel 4 is not
        // cleared, as no case requests it.
        out(0xD0, 0x04);
        out(0xD2, 0x01), out(0xD2, 0x02), out(0xD2, 0x03);
        for (int ch : c.dreq) m.dma.set_dreq(ch, true);
        for (uint8_t v : c.requests) out(0xD2, v);
        // The low four bits are terminal counts and play no part here.
        EXPECT_EQ(in(0x08) & 0xF0, c.first_status);
        EXPECT_EQ(in(0xD0) & 0xF0, c.second_status);
    }
    // The last case ended with its request cleared, so enabling the controller starts no transfer.
    out(0xD0, 0x00);
}

TEST_F(DmaTest, ASoftwareRequestMovesDataAsADeviceRequestDoes) {
    struct Dack {
        int channel;
        uint16_t data;
        bool operator==(const Dack&) const = default;
    };
    std::vector<Dack> device_got;
    uint16_t device_gives = 0;
    bool device_attached = true;
    // Stands in for the device: it supplies 0, 1, 2 and so on for write transfers and records what
    // it is handed otherwise. It refers to locals of this test, so cycles may run only while they
    // exist.
    m.dma.on_dack = [&](int ch, emu::DmaCycle type, uint16_t& data) {
        // Returning without touching `data` leaves the controller's own value, which the case with
        // no device expects to be FFh.
        if (!device_attached) return;
        // A verify cycle would land in the else branch, so the empty list expected in the verify
        // case also shows that this callback is not called for one.
        if (type == emu::DmaCycle::DeviceToMemory)
            data = device_gives++;
        else
            device_got.push_back({ch, data});
    };
    struct Case {
        const char* name;
        int channel;
        uint8_t mode;  // without the channel bits
        uint16_t count;
        bool attached;
        std::vector<Dack> got;        // what the device took (memory to device)
        std::vector<uint8_t> memory;  // the bytes at 60000h afterwards
        bool mask_first;              // the channel masked before the request
        bool masked_after;
    };
    // Modes from 80h up to BFh are block mode: one request runs the channel to terminal count.
    // Count 2 on channel 1 therefore hands over 11h, 22h and 33h and leaves 44h. On channel 6,
    // count 1 stores the words 0 and 1, low byte first: 00 00 01 00.
    const Case cases[] = {
        {"read transfer on a masked channel 1: to terminal count, then masked",
         1,
         0x88,
         2,
         true,
         {{1, 0x11}, {1, 0x22}, {1, 0x33}},
         {0x11, 0x22, 0x33, 0x44},
         true,
         true},
        {"read transfer, auto-initialise: once through, the channel stays open",
         1,
         0x98,
         1,
         true,
         {{1, 0x11}, {1, 0x22}},
         {0x11, 0x22, 0x33, 0x44},
         false,
         false},
        {"write transfer on channel 6: the device's words into memory",
         6,
         0x84,
         1,
         true,
         {},
         {0x00, 0x00, 0x01, 0x00},
         true,
         true},
        {"write transfer with nothing on DACK writes the open bus",
         2,
         0x84,
         1,
         false,
         {},
         {0xFF, 0xFF, 0x33, 0x44},
         false,
         true},
        {"verify moves nothing", 0, 0x80, 3, true, {}, {0x11, 0x22, 0x33, 0x44}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Stored low byte first, so 60000h onwards reads 11h, 22h, 33h, 44h. Set again for each
        // case, as write transfers change it.
        m.memory.write16(0x60000, 0x2211);
        m.memory.write16(0x60002, 0x4433);
        device_got.clear();
        device_gives = 0;
        device_attached = c.attached;
        tc.clear();
        const bool word = c.channel >= 4;
        program(c.channel, c.mode, 6, 0x0000, c.count);
        const Ports p = ports(c.channel);
        if (c.mask_first) out(p.mask, uint8_t(p.local | 4));  // the request is not masked
        // The transfer is complete when this port write returns, so the results can be checked
        // straight away.
        out(word ? 0xD2 : 0x09, uint8_t(p.local | 4));
        EXPECT_EQ(device_got, c.got);
        for (size_t i = 0; i < c.memory.size(); ++i)
            EXPECT_EQ(m.memory.read8(0x60000 + uint32_t(i)), c.memory[i]) << i;
        EXPECT_EQ(tc, std::vector<int>{c.channel});
        const emu::Dma8237& chip = word ? m.dma.second : m.dma.first;
        EXPECT_EQ(chip.software_requests(), 0) << "terminal count clears the request";
        // The whole byte is compared, so request bits must be clear too. This read also clears the
        // terminal count bit for the next case on the same chip.
        EXPECT_EQ(in(word ? 0xD0 : 0x08), uint8_t(1 << p.local)) << "the status shows the terminal count";
        EXPECT_EQ(chip.masked(c.channel & 3), c.masked_after);
    }
}

TEST_F(DmaTest, ASoftwareRequestWaitsForTheControllerAndTheCascade) {
    m.memory.write8(0x60000, 0x5A);
    std::vector<uint16_t> got;
    m.dma.on_dack = [&](int, emu::DmaCycle, uint16_t& data) { got.push_back(data); };
    program(1, 0x88, 6, 0x0000, 0);
    out(0x08, 0x04);  // the first controller disabled
    // 05h requests channel 1. With the controller disabled it stays pending, shown as status bit 5
    // (20h).
    out(0x09, 0x05);
    EXPECT_TRUE(got.empty());
    EXPECT_EQ(in(0x08) & 0xF0, 0x20);
    // Channel 4 is masked before the controller is enabled again, so the request passes from one
    // obstacle to the other without a gap in which it could run.
    out(0xD4, 0x04);  // channel 4 masked: the first controller cannot get the bus
    out(0x08, 0x00);
    EXPECT_TRUE(got.empty());
    // Opening the cascade is itself enough to run the waiting cycle. Count 0 makes it one byte,
    // after which the status holds channel 1's terminal count and no request.
    out(0xD4, 0x00);
    EXPECT_EQ(got, std::vector<uint16_t>{0x5A});
    EXPECT_EQ(in(0x08), 0x02);

    // A channel in cascade mode hands the bus on; a software request makes no cycle of its own.
    got.clear();
    // C2h puts channel 2 in cascade mode, and the 06h below requests that channel.
    out(0x0B, 0xC2);
    const uint16_t address = m.dma.first.current_address(2);
    const uint16_t count = m.dma.first.current_count(2);
    out(0x09, 0x06);
    EXPECT_TRUE(got.empty());
    EXPECT_EQ(m.dma.first.current_address(2), address) << "no cycle ran";
    EXPECT_EQ(m.dma.first.current_count(2), count);
}

TEST_F(DmaTest, BeyondOneMegabyteThereIsNoMemory) {
    // Page 10h starts at 100000h, just past the first megabyte. Cut to 20 bits that would be
    // address 0.
    program(1, 0x48, 0x10, 0x0000, 0);
    EXPECT_EQ(pull(1), 0xFF);
    program(1, 0x44, 0x10, 0x0000, 0);
    const uint8_t vector_byte = m.memory.read8(0x00000);
    // The complement differs from the byte at address 0 in every bit, so a write that landed there
    // would be seen.
    uint16_t data = uint8_t(~vector_byte);
    m.dma.transfer(1, data);
    EXPECT_EQ(m.memory.read8(0x00000), vector_byte) << "no wrap to address 0 through a 20-bit cut";
}

}  // namespace
