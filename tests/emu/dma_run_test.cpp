// A device's run of DMA units (DmaPair::read_run) against the same units pulled one cycle at a
// time: the same data, the same registers after it, and the run stops before whatever a single
// cycle must report (terminal count, the address rolling over within its page).
#include <vector>

#include "support/machine_fixture.h"

namespace {

struct RunCase {
    const char* what;
    int channel;
    uint8_t mode;  // read transfer, plus auto-initialise / decrement
    uint8_t page;
    uint16_t address;
    uint16_t count;  // transfers minus one
    size_t wanted;
    size_t expect_run;  // units the run gives
};

// Both machines programmed alike through the ports, as the card layer programs a channel.
void program(emu::Machine& m, int ch, uint8_t mode, uint8_t page, uint16_t address, uint16_t count) {
    static constexpr uint8_t PAGE[8] = {0x87, 0x83, 0x81, 0x82, 0x8F, 0x8B, 0x89, 0x8A};
    const bool second = ch >= 4;
    const uint8_t local = uint8_t(ch & 3);
    const uint16_t mask = second ? 0xD4 : 0x0A, mode_port = second ? 0xD6 : 0x0B, ff = second ? 0xD8 : 0x0C;
    const uint16_t addr_port = second ? uint16_t(0xC0 + local * 4) : uint16_t(local * 2);
    const uint16_t count_port = second ? uint16_t(0xC2 + local * 4) : uint16_t(local * 2 + 1);
    m.io.write(mask, uint8_t(local | 4));
    m.io.write(mode_port, uint8_t(mode | local));
    m.io.write(PAGE[ch], page);
    m.io.write(ff, 0);
    m.io.write(addr_port, uint8_t(address));
    m.io.write(addr_port, uint8_t(address >> 8));
    m.io.write(count_port, uint8_t(count));
    m.io.write(count_port, uint8_t(count >> 8));
    m.io.write(mask, local);
}

TEST(DmaRun, GivesWhatSingleCyclesGiveAndStopsBeforeWhatTheyReport) {
    constexpr uint8_t READ = 0x48, AUTO = 0x10, DOWN = 0x20;
    const std::vector<RunCase> cases = {
        {"byte channel, increment", 1, READ, 0x02, 0x0100, 999, 300, 300},
        {"word channel, increment", 5, READ | AUTO, 0x02, 0x0100, 999, 512, 512},
        {"stops before the terminal count", 5, READ | AUTO, 0x02, 0x0100, 20, 512, 20},
        {"stops before the address rolls over", 1, READ, 0x03, 0xFFF0, 999, 512, 15},
        {"word channel, decrement", 6, READ | DOWN, 0x04, 0x0040, 999, 512, 64},
        {"byte channel at the top of memory", 3, READ, 0x0F, 0xFF00, 999, 512, 255},
        {"word channel above 1 MiB reads the open bus", 7, READ, 0x10, 0x0000, 99, 50, 50},
        {"a write transfer is not a run", 5, 0x44, 0x02, 0x0100, 99, 50, 0},
    };
    for (const RunCase& c : cases) {
        SCOPED_TRACE(c.what);
        emu::Machine runs, singles;
        for (emu::Machine* m : {&runs, &singles}) {
            for (uint32_t a = 0; a < emu::MEMORY_BYTES; a += 97) m->memory.write8(a, uint8_t(a >> 3));
            program(*m, c.channel, c.mode, c.page, c.address, c.count);
        }
        std::vector<uint16_t> got(c.wanted);
        ASSERT_EQ(runs.dma.read_run(c.channel, got.data(), c.wanted), c.expect_run);
        for (size_t i = 0; i < c.expect_run; ++i) {
            uint16_t unit = 0;
            ASSERT_EQ(singles.dma.transfer(c.channel, unit), emu::DmaCycle::MemoryToDevice);
            ASSERT_EQ(got[i], unit) << "unit " << i;
        }
        const emu::Dma8237& a = c.channel < 4 ? runs.dma.first : runs.dma.second;
        const emu::Dma8237& b = c.channel < 4 ? singles.dma.first : singles.dma.second;
        EXPECT_EQ(a.current_address(c.channel), b.current_address(c.channel));
        EXPECT_EQ(a.current_count(c.channel), b.current_count(c.channel));
        EXPECT_EQ(a.status(), b.status());
        EXPECT_EQ(a.mask(), b.mask());
        // What comes after the run is one cycle on both, whatever it reports.
        uint16_t after_run = 0, after_singles = 0;
        std::vector<uint32_t> wrap_runs, wrap_singles;
        runs.dma.on_page_wrap = [&](int, uint32_t at) { wrap_runs.push_back(at); };
        singles.dma.on_page_wrap = [&](int, uint32_t at) { wrap_singles.push_back(at); };
        for (int k = 0; k < 2; ++k) {
            EXPECT_EQ(runs.dma.transfer(c.channel, after_run),
                      singles.dma.transfer(c.channel, after_singles));
            EXPECT_EQ(after_run, after_singles);
        }
        EXPECT_EQ(wrap_runs, wrap_singles);
    }
}

}  // namespace
