/*
 * Installs emulated sound hardware with its resident driver in a machine and calls the driver as a
 * program would. INT 2Fh with AH = BCh finds the driver and reports its version, its resources and
 * a table of far entry points, and calls to those entries then work the card's mixer. Settings
 * take effect at installation, so a test fills them in first. Results are checked both in the
 * returned registers and in the mixer or machine memory behind them.
 */
#include "emu/txsound.h"

#include <gtest/gtest.h>

#include "emu/sound_setup.h"

namespace {

using emu::MixerPath;
using emu::Txsound;

// Raises INT 2Fh and returns the registers as the handler chain left them, so a call that nobody
// answers can be told by its unchanged values.
pc::Regs multiplex(emu::Machine& m, uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
    pc::Regs r;
    r.ax = ax;
    r.bx = bx;
    r.cx = cx;
    r.dx = dx;
    m.interrupt(0x2F, r);
    return r;
}

// Calls one driver entry by far call. SI, DI and DS carry marker values that must come back
// intact, so each test using this helper also checks that the entry preserves them. The result is
// in AX or BX, depending on the entry.
pc::Regs entry(emu::Machine& m, const Txsound& driver, int index, uint16_t bx = 0, uint16_t cx = 0,
               uint16_t dx = 0) {
    pc::Regs r;
    r.bx = bx;
    r.cx = cx;
    r.dx = dx;
    r.si = 0x1111;
    r.di = 0x2222;
    r.ds = 0x3333;
    m.call(driver.entry(index), r);
    EXPECT_EQ(r.si, 0x1111);
    EXPECT_EQ(r.di, 0x2222);
    EXPECT_EQ(r.ds, 0x3333);
    return r;
}

// Follows a far pointer stored in memory, where the offset word comes first and the segment two
// bytes after it.
pc::FarPtr far_at(const emu::Machine& m, pc::FarPtr at) {
    const uint32_t a = pc::linear(at);
    return pc::far_ptr(m.memory.read16(a + 2), m.memory.read16(a));
}

TEST(Txsound, AnswersTheInstallationCheckWithItsSignature) {
    emu::Machine m;
    emu::install_sound_hardware(m, {});
    // The caller must put 3F3Fh in BX to be recognised. The signature comes back as the XOR of BX,
    // CX and DX, so a caller has to combine all three to find it.
    const pc::Regs r = multiplex(m, 0xBC00, 0x3F3F);
    EXPECT_EQ(r.ax & 0xFF, 0xFF);
    EXPECT_EQ(r.bx ^ r.cx ^ r.dx, Txsound::SIGNATURE);
    EXPECT_NE(r.bx, Txsound::SIGNATURE);  // spread over all three registers

    const pc::Regs stranger = multiplex(m, 0xBC00, 0x1234);
    EXPECT_NE(stranger.bx ^ stranger.cx ^ stranger.dx, Txsound::SIGNATURE);
}

TEST(Txsound, ReportsVersionShadowTableAndResources) {
    emu::Machine m;
    emu::SoundSettings s;
    s.driver.dma_channel = 6;
    s.driver.irq = 11;
    emu::SoundHardware hw = emu::install_sound_hardware(m, s);
    ASSERT_NE(hw.driver, nullptr);

    const pc::Regs version = multiplex(m, 0xBC01);
    // The version is four ASCII digits, the major pair in CX and the minor pair in BX: 30h 31h and
    // 30h 33h spell 01 and 03, version 1.03.
    EXPECT_EQ(version.cx, 0x3031);
    EXPECT_EQ(version.bx, 0x3033);

    const pc::Regs shadow = multiplex(m, 0xBC02);
    // The signature in AX tells the caller that a shadow record is offered; DX:BX then points to
    // it.
    EXPECT_EQ(shadow.ax, Txsound::SIGNATURE);
    EXPECT_EQ(shadow.dx, emu::layout::DRIVER_SEG);
    const uint32_t record = pc::linear(pc::far_ptr(shadow.dx, shadow.bx));
    EXPECT_EQ(m.memory.read8(record + 12), 0x31);
    EXPECT_EQ(m.memory.read8(record + 18), 0x09);
    for (int offset : {14, 15, 20, 21, 22, 23, 26, 35})
        EXPECT_EQ(m.memory.read8(record + offset), 0) << offset;

    const pc::Regs table = multiplex(m, 0xBC03);
    EXPECT_EQ(table.cx, 10);
    EXPECT_EQ(table.dx, emu::layout::DRIVER_SEG);
    for (int i = 0; i < 10; ++i) {
        // Table slots are four bytes each, so slot 3 lies 12 bytes past the start.
        const pc::FarPtr e = far_at(m, pc::far_ptr(table.dx, uint16_t(table.bx + 4 * i)));
        EXPECT_EQ(e, hw.driver->entry(i)) << i;
        EXPECT_FALSE(e.is_null()) << i;
        // The next line dereferences the result, so a missing routine has to end the test here.
        ASSERT_NE(m.code.find(e), nullptr) << i;
        EXPECT_EQ(m.code.find(e)->owner, emu::Owner::Driver);
    }

    const pc::Regs resources = multiplex(m, 0xBC04);
    EXPECT_EQ(resources.bx, 6);
    EXPECT_EQ(resources.cx, 11);
}

TEST(Txsound, SettingsMakeAnOlderOrPlainerDriver) {
    emu::Machine m;
    emu::SoundSettings s;
    s.driver.offers_shadow = false;
    s.driver.entry_count = 4;
    ASSERT_TRUE(emu::txsound_parse_version("1.02", s.driver.version));
    emu::SoundHardware hw = emu::install_sound_hardware(m, s);

    const pc::Regs version = multiplex(m, 0xBC01);
    EXPECT_EQ(version.cx, 0x3031);
    EXPECT_EQ(version.bx, 0x3032);

    // Without the shadow record the call comes back as it went in. AX still holds BC02h, not the
    // signature, and that is how a caller learns there is none.
    const pc::Regs shadow = multiplex(m, 0xBC02, 0x4444, 0x5555, 0x6666);
    EXPECT_EQ(shadow.ax, 0xBC02);
    EXPECT_EQ(shadow.bx, 0x4444);
    EXPECT_EQ(shadow.dx, 0x6666);

    const pc::Regs table = multiplex(m, 0xBC03);
    EXPECT_EQ(table.cx, 4);
    // The loop runs past the reported count of 4 on purpose: slots 4 to 9 must hold null pointers,
    // in memory and from entry() alike.
    for (int i = 0; i < 10; ++i) {
        const pc::FarPtr e = far_at(m, pc::far_ptr(table.dx, uint16_t(table.bx + 4 * i)));
        EXPECT_EQ(e.is_null(), i >= 4) << i;
        EXPECT_EQ(hw.driver->entry(i), e) << i;
    }
}

TEST(Txsound, PassesOtherMultiplexNumbersToThePreviousOwner) {
    emu::Machine m;
    int chained = 0;
    const pc::FarPtr previous =
        m.add_routine(emu::Owner::Dos, emu::layout::DOS_SEG, "earlier 2Fh", [&](pc::Regs& r) {
            ++chained;
            r.ax = uint16_t(r.ax | 0x00FF);
        });
    // Must come before the installation, because the driver takes over the vector and remembers
    // the owner it finds there.
    m.set_vector(0x2F, previous);
    emu::SoundHardware hw = emu::install_sound_hardware(m, {});
    EXPECT_EQ(m.vector(0x2F), hw.driver->multiplex_handler());
    EXPECT_EQ(hw.driver->previous_multiplex(), previous);

    EXPECT_EQ(multiplex(m, 0x1600).ax, 0x16FF);
    EXPECT_EQ(multiplex(m, 0xBB00, 0x3F3F).ax, 0xBBFF);
    EXPECT_EQ(chained, 2);
    // Calls with AH = BCh end at the driver even when it does not know the function: BC07h returns
    // unchanged and the count of chained calls stays at 2.
    multiplex(m, 0xBC00, 0x3F3F);
    const pc::Regs unknown = multiplex(m, 0xBC07, 1, 2, 3);
    EXPECT_EQ(chained, 2);
    EXPECT_EQ(unknown.ax, 0xBC07);
    EXPECT_EQ(unknown.bx, 1);
}

TEST(Txsound, NotLoadedLeavesTheMultiplexToDos) {
    emu::Machine m;
    // Taken before the installation, so the comparison below shows that the vector was left alone.
    const pc::FarPtr dos_handler = m.vector(0x2F);
    emu::SoundSettings s;
    s.driver.loaded = false;
    emu::SoundHardware hw = emu::install_sound_hardware(m, s);
    EXPECT_EQ(hw.driver, nullptr);
    EXPECT_EQ(m.vector(0x2F), dos_handler);
    const pc::Regs r = multiplex(m, 0xBC00, 0x3F3F);
    EXPECT_NE(r.bx ^ r.cx ^ r.dx, Txsound::SIGNATURE);
}

TEST(Txsound, EntryZeroProgramsTheCardsMixer) {
    emu::Machine m;
    emu::SoundHardware hw = emu::install_sound_hardware(m, {});
    // Entry 0 takes the level in BX, the path in CX and the input in DX. AX returns 0 when the
    // input is valid and FFFFh when it is refused.
    EXPECT_EQ(entry(m, *hw.driver, 0, 87, 0x40, 6).ax, 0);
    EXPECT_EQ(entry(m, *hw.driver, 0, 65, 0x00, 13).ax, 0);
    EXPECT_EQ(entry(m, *hw.driver, 0, 300, 0x40, 2).ax, 0);   // above 100: taken as 100
    EXPECT_EQ(entry(m, *hw.driver, 0, 40, 0xFFBF, 9).ax, 0);  // bit 6 clear: play and record
    EXPECT_EQ(entry(m, *hw.driver, 0, 50, 0x40, 16).ax, 0xFFFF);

    EXPECT_EQ(hw.mixer.level(6), 87);
    EXPECT_EQ(hw.mixer.path(6), MixerPath::PlayOnly);
    EXPECT_EQ(hw.mixer.level(13), 65);
    EXPECT_EQ(hw.mixer.path(13), MixerPath::PlayRecord);
    EXPECT_EQ(hw.mixer.level(2), 100);
    EXPECT_EQ(hw.mixer.level(9), 40);
    EXPECT_EQ(hw.mixer.path(9), MixerPath::PlayRecord);
    EXPECT_EQ(hw.mixer.level(0), 0);  // the refused call touched nothing (16 is not input 0)
}

TEST(Txsound, ReachesACardAtATranslatedBase) {
    emu::Machine m;
    emu::SoundSettings s;
    s.card.base = 0x288;
    emu::SoundHardware hw = emu::install_sound_hardware(m, s);
    entry(m, *hw.driver, 0, 70, 0x00, 5);
    EXPECT_EQ(hw.mixer.level(5), 70);
    EXPECT_EQ(hw.mixer.path(5), MixerPath::PlayRecord);
    EXPECT_EQ(m.io.read(0x0789), emu::OPEN_BUS);
    // Entry 6 reports the card's base, so a program can learn from the driver that the card has
    // moved.
    EXPECT_EQ(entry(m, *hw.driver, 6).bx, 0x288);
}

// The argument registers differ from entry to entry: the input is in DX for entry 0, in BX for 2
// and 3, and in CX for 1 and 5. Entries 0 to 3 answer in AX, the others in BX.
TEST(Txsound, OtherEntriesReadAndSetTheMixer) {
    emu::Machine m;
    emu::SoundHardware hw = emu::install_sound_hardware(m, {});
    Txsound& d = *hw.driver;
    entry(m, d, 0, 80, 0x00, 4);

    EXPECT_EQ(entry(m, d, 2, 4).ax, 80);       // get level
    EXPECT_EQ(entry(m, d, 3, 4).ax, 0x00);     // get path
    EXPECT_EQ(entry(m, d, 1, 0x40, 4).ax, 0);  // set path, level kept
    EXPECT_EQ(hw.mixer.level(4), 80);
    EXPECT_EQ(hw.mixer.path(4), MixerPath::PlayOnly);
    EXPECT_EQ(entry(m, d, 3, 4).ax, 0x40);

    EXPECT_EQ(entry(m, d, 5, 0, 4).bx, 0);  // mute, path kept
    EXPECT_EQ(hw.mixer.level(4), 0);
    EXPECT_EQ(hw.mixer.path(4), MixerPath::PlayOnly);

    // Entry 4 takes no input number: the level is in CX and the path in DX, and both go to all 16
    // inputs.
    EXPECT_EQ(entry(m, d, 4, 0, 60, 0x00).bx, 0);  // every input
    for (int input = 0; input < 16; ++input) {
        EXPECT_EQ(hw.mixer.level(input), 60) << input;
        EXPECT_EQ(hw.mixer.path(input), MixerPath::PlayRecord) << input;
    }

    EXPECT_EQ(entry(m, d, 6).bx, 0x388);
    EXPECT_EQ(entry(m, d, 7).bx, 16);
    EXPECT_EQ(entry(m, d, 8, 5, 6).bx, 0);
    EXPECT_EQ(entry(m, d, 9, 5, 6).bx, 0);

    // Input 16 is the first one out of range. Each refusal comes back in the same register as that
    // entry's normal answer.
    EXPECT_EQ(entry(m, d, 1, 0x40, 16).ax, 0xFFFF);
    EXPECT_EQ(entry(m, d, 2, 16).ax, 0xFFFF);
    EXPECT_EQ(entry(m, d, 3, 16).ax, 0xFFFF);
    EXPECT_EQ(entry(m, d, 5, 0, 16).bx, 0xFFFF);
}

// A version packs into four ASCII bytes, major pair first, and a one-digit major gets a leading
// zero: "1.03" becomes 30h 31h 30h 33h. The minor part must have exactly two digits, so "1.3" is
// refused.
TEST(Txsound, ParsesVersions) {
    const struct {
        const char* text;
        bool ok;
        uint32_t version;
    } cases[] = {
        {"1.03", true, 0x30313033},
        {"1.02", true, 0x30313032},
        {"0.99", true, 0x30303939},
        {"12.34", true, 0x31323334},
        {"2.10", true, 0x30323130},
        {"1.3", false, 0},
        {"103", false, 0},
        {"1.0x", false, 0},
        {"123.45", false, 0},
        {".03", false, 0},
        {"", false, 0},
        {"none", false, 0},
    };
    for (const auto& c : cases) {
        // A marker that a refused text must leave in place, so a caller keeps its earlier version
        // when parsing fails.
        uint32_t version = 0xDEADBEEF;
        EXPECT_EQ(emu::txsound_parse_version(c.text, version), c.ok) << c.text;
        EXPECT_EQ(version, c.ok ? c.version : 0xDEADBEEF) << c.text;
    }
}

}  // namespace
