/*
 * Runs the driver layer against an emulated sound card and resident driver, and checks both what
 * the layer answers and what reaches the mixer. Each test builds a SoundRig with its own settings
 * and makes its calls inside rig.run. The rig's trace then shows the interrupts and far calls
 * made, and its mixer the levels and paths that resulted. drv_open asks the driver through INT 2Fh
 * and fills driver_table; the other calls go through that table, which holds a default entry until
 * then.
 */
#include "driver/driver.h"

#include <gtest/gtest.h>

#include "emu/program_runtime.h"
#include "support/sound_rig.h"

namespace {

using emu::MixerPath;
using test::SoundRig;

void expect_all_default(const char* why) {
    const pc::FarPtr fallback = pc::code_address(drv_default_entry);
    for (int i = 0; i < DRV_TABLE_ENTRIES; ++i) EXPECT_EQ(driver_table.entry[i], fallback) << why << " " << i;
}

TEST(DrvOpen, WithoutDriverReportsNoneAndKeepsTheDefaults) {
    SoundRig rig(test::driver_absent());
    rig.run([&] {
        EXPECT_EQ(drv_open(), 0);
        expect_all_default("absent");
        EXPECT_EQ(drv_set_mixer_level(100, 0x40, 6), 0);  // the default entry answers 0
        EXPECT_EQ(drv_open(), 0);
    });
    EXPECT_EQ(rig.trace.multiplex_calls(), 1u);  // only the check of the first call
    EXPECT_EQ(rig.hw.mixer.level(6), 0);
}

TEST(DrvOpen, TakesTheVersionAsSigned32BitsAboveOneOhTwo) {
    // The limit itself is refused: 1.02 answers 0 and 1.03 is the first version here to answer 1.
    const struct {
        const char* version;
        uint16_t found;
    } cases[] = {{"1.02", 0}, {"0.99", 0}, {"1.03", 1}, {"2.00", 1}, {"99.99", 1}};
    for (const auto& c : cases) {
        SoundRig rig(test::driver_version(c.version));
        rig.run([&] {
            EXPECT_EQ(drv_open(), c.found) << c.version;
            // An older driver's entries are fetched all the same.
            for (int i = 0; i < DRV_TABLE_ENTRIES; ++i)
                EXPECT_EQ(driver_table.entry[i], rig.hw.driver->entry(i)) << c.version << " " << i;
            // Made for the refused versions too: their entries are in the table, so level 55 still
            // arrives at input 3. Path word 0 is play and record.
            drv_set_mixer_level(55, 0, 3);
        });
        EXPECT_EQ(rig.hw.mixer.level(3), 55) << c.version;
        EXPECT_EQ(rig.hw.mixer.path(3), MixerPath::PlayRecord) << c.version;
    }
}

TEST(DrvOpen, CopiesEntriesFourToNineOnlyFromAFullTable) {
    // 4 leaves entries 4 to 9 at the default, 5 is the smallest count that brings in all ten, and
    // 10 is the full table.
    for (int count : {4, 5, 10}) {
        emu::SoundSettings s;
        s.driver.entry_count = uint16_t(count);
        SoundRig rig(s);
        rig.run([&] {
            EXPECT_EQ(drv_open(), 1);
            const pc::FarPtr fallback = pc::code_address(drv_default_entry);
            for (int i = 0; i < DRV_TABLE_ENTRIES; ++i) {
                // A count above 4 means the whole table, even where the driver has fewer entries.
                const pc::FarPtr expected = i < 4 || count > 4 ? rig.hw.driver->entry(i) : fallback;
                EXPECT_EQ(driver_table.entry[i], expected) << count << " " << i;
            }
        });
    }
}

TEST(DrvOpen, AsksTheDriverOnlyOnce) {
    SoundRig rig;
    rig.run([&] {
        EXPECT_EQ(drv_open(), 1);
        const size_t first_count = rig.trace.multiplex_calls();
        EXPECT_EQ(first_count, 3u);  // check, version, table
        // Marks the table: if the second drv_open copied it again, the driver's own entry would be
        // back here.
        driver_table.entry[0] = pc::code_address(drv_default_entry);
        EXPECT_EQ(drv_open(), 1);
        EXPECT_EQ(rig.trace.multiplex_calls(), first_count);
        EXPECT_EQ(driver_table.entry[0], pc::code_address(drv_default_entry));  // not fetched again
        EXPECT_EQ(driver_calls, 2);
    });
    std::vector<pc::Regs> asked;
    // Other software interrupts may be in the trace, so only those of the multiplex interrupt 2Fh
    // are kept.
    for (const auto& si : rig.trace.soft_ints)
        if (si.n == 0x2F) asked.push_back(si.regs);
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[0].ax, DRV_FN_CHECK);
    EXPECT_EQ(asked[0].bx, DRV_QUERY_WORD);
    EXPECT_EQ(asked[0].cx, 0);
    EXPECT_EQ(asked[0].dx, 0);
    EXPECT_EQ(asked[1].ax, DRV_FN_VERSION);
    EXPECT_EQ(asked[2].ax, DRV_FN_TABLE);
    EXPECT_EQ(asked[2].cx, 0);
}

TEST(DrvOpen, SignatureMatchesTheResidentDriver) {
    EXPECT_EQ(DRV_SIGNATURE, emu::Txsound::SIGNATURE);
    EXPECT_EQ(DRV_QUERY_WORD, emu::Txsound::QUERY_WORD);
}

TEST(DrvCalls, PutTheirArgumentsInTheTablesRegisters) {
    SoundRig rig;
    struct Seen {
        uint16_t result;
        pc::Regs regs;
    };
    Seen seen[DRV_TABLE_ENTRIES];
    rig.run([&] {
        drv_open();
        // The trace is cleared first, so the single far call found afterwards belongs to this
        // caller. The ASSERT leaves just the lambda, so a failed entry does not stop the ones
        // after it.
        auto call = [&](int index, auto&& caller) {
            rig.trace.clear();
            seen[index].result = caller();
            ASSERT_EQ(rig.trace.far_calls.size(), 1u) << index;
            EXPECT_EQ(rig.trace.far_calls[0].target, rig.hw.driver->entry(index)) << index;
            seen[index].regs = rig.trace.far_calls[0].regs;
        };
        // The order matters, as later answers depend on earlier calls. This sets input 12 to level
        // 77, which entry 2 reads back; entry 1 changes its path to 0, which entry 3 reads back.
        // Entry 4 then sets every input to 33 and entry 5 mutes 12, which gives the final levels
        // of 0 and 33.
        call(0, [] { return drv_set_mixer_level(77, 0x40, 12); });
        call(1, [] { return drv_call_1(0x00, 12); });  // path of input 12: play and record
        call(2, [] { return drv_call_2(12); });        // its level
        call(3, [] { return drv_call_3(12); });        // its path word
        call(4, [] { return drv_call_4(33, 0x40); });  // every input
        call(5, [] { return drv_call_5(12); });        // mute 12
        call(6, [] { return drv_call_6(); });
        call(7, [] { return drv_call_7(); });
        call(8, [] { return drv_call_8(0x1234, 0x5678); });
        call(9, [] { return drv_call_9(0x9ABC, 0xDEF0); });
    });
    // Registers a call does not use are expected to be 0. Entries 4 and 5 leave BX at 0 and start
    // their arguments in CX.
    const struct {
        uint16_t bx, cx, dx, result;
    } expected[DRV_TABLE_ENTRIES] = {
        {77, 0x40, 12, 0}, {0x00, 12, 0, 0}, {12, 0, 0, 77}, {12, 0, 0, 0x00},       {0, 33, 0x40, 0},
        {0, 12, 0, 0},     {0, 0, 0, 0x388}, {0, 0, 0, 16},  {0x1234, 0x5678, 0, 0}, {0x9ABC, 0xDEF0, 0, 0},
    };
    for (int i = 0; i < DRV_TABLE_ENTRIES; ++i) {
        EXPECT_EQ(seen[i].regs.bx, expected[i].bx) << i;
        EXPECT_EQ(seen[i].regs.cx, expected[i].cx) << i;
        EXPECT_EQ(seen[i].regs.dx, expected[i].dx) << i;
        EXPECT_EQ(seen[i].result, expected[i].result) << i;
    }
    EXPECT_EQ(rig.hw.mixer.level(12), 0);
    EXPECT_EQ(rig.hw.mixer.level(3), 33);
    EXPECT_EQ(rig.hw.mixer.path(3), MixerPath::PlayOnly);
}

// Without drv_open the call is still a real far call, but it ends in the default entry, which
// answers 0 and leaves the mixer alone.
TEST(DrvCalls, BeforeOpenGoToTheDefaultEntry) {
    SoundRig rig;
    rig.run([&] {
        EXPECT_EQ(drv_set_mixer_level(90, 0x40, 6), 0);
        ASSERT_EQ(rig.trace.far_calls.size(), 1u);
        EXPECT_EQ(rig.trace.far_calls[0].target, pc::code_address(drv_default_entry));
    });
    EXPECT_EQ(rig.hw.mixer.level(6), 0);
}

}  // namespace
