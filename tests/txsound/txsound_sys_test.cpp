// TXSOUND.SYS, the resident driver as real 16-bit code (txsound/): built, loaded by the --exec
// start-up as CONFIG.SYS would, answering as the machine's host-code stand-in does for every
// setting (one check, tests/support/driver_check.cpp, run against each), and broken by a program
// that overwrites it, as a driver in memory is on a PC.
#include "emu/txsound_sys.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "emu/cpu/exec.h"
#include "emu/sound_setup.h"
#include "support/driver_check.h"
#include "support/machine_fixture.h"
#include "support/srnd_process.h"

namespace {

constexpr uint16_t DRIVER_SEG = emu::layout::DRIVER_SEG;

std::vector<uint8_t> file_bytes(const char* path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << path;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A fresh machine with the card and its driver, the console's bytes collected.
struct Rig {
    explicit Rig(const emu::SoundSettings& sound, emu::DriverCode code) : m(test::virtual_settings()) {
        m.dos().console().on_console_run = [this](const uint8_t* bytes, size_t n) {
            console.append(reinterpret_cast<const char*>(bytes), n);
        };
        hw = std::make_unique<emu::SoundHardware>(emu::install_sound_hardware(m, sound, code));
    }
    // A DOS program on the processor core, after the start-up has loaded what CONFIG.SYS names.
    emu::Machine::ProgramEnd exec(const std::vector<uint8_t>& file,
                                  const std::vector<std::string>& args = {}) {
        emu::ProgramImage image;
        std::string error, tail;
        EXPECT_TRUE(emu::parse_program(file, image, error)) << error;
        EXPECT_TRUE(emu::command_tail(args, tail, error)) << error;
        return emu::exec_program(m, image, tail, {}, hw->config_sys);
    }
    emu::Machine m;
    std::unique_ptr<emu::SoundHardware> hw;
    std::string console;
};

// mov ah,4Ch; int 21h: a program that ends at once, after the start-up.
const std::vector<uint8_t> ENDS_AT_ONCE{0xB4, 0x4C, 0xCD, 0x21};

void skip_without_the_driver() {
    if (emu::txsound_sys_file().empty())
        GTEST_SKIP() << "this build made no TXSOUND.SYS (no 16-bit compiler)";
}

TEST(TxsoundSys, IsADeviceDriverThatTheStartUpLoadsBelowTheProgram) {
    skip_without_the_driver();
    const std::span<const uint8_t> file = emu::txsound_sys_file();
    Rig rig(emu::SoundSettings{}, emu::DriverCode::Machine);
    ASSERT_EQ(rig.hw->driver, nullptr) << "no stand-in beside it";
    ASSERT_EQ(rig.hw->config_sys.size(), 1u);
    EXPECT_EQ(rig.hw->config_sys[0].line, "TXSOUND.SYS /B:388 /D:5 /I:7 /V:1.03 /E:10 /S:Y");
    EXPECT_EQ(rig.exec(ENDS_AT_ONCE).status, 0);
    emu::Memory& mem = rig.m.memory;
    const uint32_t at = uint32_t(DRIVER_SEG) << 4;
    EXPECT_LE(file.size(), 0xFF0u) << "below the program's first memory control block";
    EXPECT_EQ(mem.read16(at), 0xFFFF) << "the last driver of the chain";
    EXPECT_EQ(mem.read16(at + 4), 0x8000) << "a character device";
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(mem.data() + at + 10), 8), "TXSOUND$");
    const pc::FarPtr handler = rig.m.vector(0x2F);
    EXPECT_EQ(handler.seg, DRIVER_SEG);
    EXPECT_EQ(rig.m.code.find(handler), nullptr) << "machine code, no host routine";
    EXPECT_FALSE(rig.m.in_firmware(handler));
    for (uint16_t i = 0; i < 10; ++i) {
        const uint32_t slot = at + 0x200 + 4u * i;
        EXPECT_EQ(pc::far_ptr(mem.read16(slot + 2), mem.read16(slot)),
                  pc::far_ptr(DRIVER_SEG, uint16_t(0x20 + 16 * i)))
            << "entry " << i << " where the stand-in has it";
        EXPECT_EQ(rig.m.code.find(pc::far_ptr(DRIVER_SEG, uint16_t(0x20 + 16 * i))), nullptr);
    }
    EXPECT_EQ(rig.hw->mixer_level_entry, pc::far_ptr(DRIVER_SEG, 0x20));
    EXPECT_EQ(mem.read8(at + 0x240 + 12), 0x31);
    EXPECT_EQ(mem.read8(at + 0x240 + 18), 0x09);
    EXPECT_EQ(rig.console, "") << "a clean start says nothing";
}

#ifdef SRND_DRVCHK_COM
// One setting of the driver, as --driver, --driver-shadow, --driver-entries, --dma, --irq and
// --card set it.
struct Setting {
    const char* what;
    void (*apply)(emu::SoundSettings&);
};

const Setting SETTINGS[] = {
    {"as it ships", [](emu::SoundSettings&) {}},
    {"too old, 1.02", [](emu::SoundSettings& s) { s.driver.version = 0x30313032; }},
    {"version 12.34", [](emu::SoundSettings& s) { s.driver.version = 0x31323334; }},
    {"no shadow offered", [](emu::SoundSettings& s) { s.driver.offers_shadow = false; }},
    {"an older table of 4 entries", [](emu::SoundSettings& s) { s.driver.entry_count = 4; }},
    {"no entries", [](emu::SoundSettings& s) { s.driver.entry_count = 0; }},
    {"DMA 1, IRQ 10",
     [](emu::SoundSettings& s) {
         s.driver.dma_channel = s.card.dma_channel = 1;
         s.driver.irq = s.card.irq = 10;
     }},
    {"the card at 288h", [](emu::SoundSettings& s) { s.card.base = 0x288; }},
    {"no card", [](emu::SoundSettings& s) { s.card.present = false; }},
    {"not loaded", [](emu::SoundSettings& s) { s.driver.loaded = false; }},
};

std::string base_word(const emu::SoundSettings& s) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "%X", unsigned(s.card.base));
    return hex;
}

// The check against the stand-in on the host build's seam.
std::string host_check(const emu::SoundSettings& sound) {
    Rig rig(sound, emu::DriverCode::Host);
    const emu::Machine::ProgramEnd end =
        rig.m.run_program([&] { driver_check(uint16_t(sound.card.base ^ 0x388)); });
    EXPECT_EQ(end.status, 0);
    return rig.console;
}

// DRVCHK.COM on the processor core against TXSOUND.SYS (or the stand-in, with `code` Host).
std::string exec_check(const emu::SoundSettings& sound, emu::DriverCode code,
                       const std::string& overwrite = "") {
    Rig rig(sound, code);
    std::vector<std::string> args{base_word(sound)};
    if (!overwrite.empty()) args.push_back(overwrite);
    EXPECT_EQ(rig.exec(file_bytes(SRND_DRVCHK_COM), args).status, 0);
    return rig.console;
}

TEST(TxsoundSys, AnswersAsTheStandInDoesForEverySetting) {
    skip_without_the_driver();
    for (const Setting& setting : SETTINGS) {
        SCOPED_TRACE(setting.what);
        emu::SoundSettings sound;
        setting.apply(sound);
        const std::string host = host_check(sound);
        EXPECT_EQ(exec_check(sound, emu::DriverCode::Machine), host);
        EXPECT_EQ(exec_check(sound, emu::DriverCode::Host), host) << "the check itself, on the core";
    }
    // The check sees what it should: the driver there, the card set through it.
    emu::SoundSettings sound;
    const std::string shipped = host_check(sound);
    EXPECT_NE(shipped.find("BC00h: AX BCFF, BX^CX^DX 5854"), std::string::npos) << shipped;
    EXPECT_NE(shipped.find("level 77 play only, input 3: 0000; input 3 reads 004D 0040, the card 77 40"),
              std::string::npos)
        << shipped;
    sound.driver.loaded = false;
    EXPECT_NE(host_check(sound).find("BC00h: AX BC00, BX^CX^DX 3F3F"), std::string::npos);
}

TEST(TxsoundSys, AProgramThatOverwritesItsCodeBreaksIt) {
    skip_without_the_driver();
    const emu::SoundSettings sound;
    const std::string intact = exec_check(sound, emu::DriverCode::Machine);
    struct Case {
        const char* overwrite;
        const char* line_then;  // a line of the check after the overwrite
    };
    const Case cases[] = {
        // RETF over entry 0: the call comes straight back, nothing set.
        {"/R", "level 77 play only, input 3: 0000; input 3 reads 0000 0040, the card 0 40"},
        // IRET over the multiplex handler: INT 2Fh answers nothing, the driver is not found.
        {"/I", "BC00h: AX BC00, BX^CX^DX 3F3F"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.overwrite);
        const std::string broken = exec_check(sound, emu::DriverCode::Machine, c.overwrite);
        EXPECT_NE(broken.find(c.line_then), std::string::npos) << broken;
        EXPECT_EQ(intact.find(c.line_then), std::string::npos) << intact;
        // The host-code stand-in runs whatever its memory holds: the overwrite changes nothing.
        EXPECT_EQ(exec_check(sound, emu::DriverCode::Host, c.overwrite), intact);
    }
    // Its table is data in memory for both: a zeroed entry 0 sends the program to its default.
    for (const emu::DriverCode code : {emu::DriverCode::Machine, emu::DriverCode::Host})
        EXPECT_NE(exec_check(sound, code, "/T").find("level 77 play only, input 3: 0000; input 3 reads 0000"),
                  std::string::npos);
}

TEST(TxsoundSys, SrndExecLoadsItAtItsStartUp) {
    skip_without_the_driver();
    const std::vector<std::string> common{"--clock=virtual", "--console=text", "--audio=none",
                                          std::string("--exec=") + SRND_DRVCHK_COM, "--"};
    std::vector<std::string> intact = common, broken = common;
    intact.push_back("388");
    broken.insert(broken.end(), {"388", "/I"});
    const test::SrndRun good = test::run_srnd_once(intact), bad = test::run_srnd_once(broken);
    EXPECT_EQ(good.status, 0) << good.err;
    EXPECT_NE(good.out.find("BC00h: AX BCFF"), std::string::npos) << good.out;
    EXPECT_NE(bad.out.find("BC00h: AX BC00"), std::string::npos) << "real code, broken by the overwrite\n"
                                                                 << bad.out;
}
#endif

}  // namespace
