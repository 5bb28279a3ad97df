// Small DOS programs (tests/emu/dos/programs/) run under --exec, each writing what DOS answered to
// its standard output, compared byte for byte with what DOSBox 0.74 writes for them
// (tests/emu/dos/expected/: made in DOSBox, and checked there again by the dosbox_dos_calls test
// when dosbox is installed). A row per call or group of calls a small program makes.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "support/srnd_process.h"

namespace {

namespace fs = std::filesystem;

struct Call {
    const char* program;
    const char* what;
    const char* screen;  // what goes to the screen only: standard error here, as output is a file
};

const Call CALLS[] = {
    {"dosfiles",
     "3Ch create, 40h write, 42h seek, 3Fh read, 45h dup, 3Eh close, 3Dh AL=2, 41h, handles 3 and 4", ""},
    {"dosdirs", "39h, 3Ah, 3Bh, 47h: folders on C:, \"..\" stops at the root", ""},
    {"dosinput",
     "3Fh on handle 0 reads \"hello\\r\\n\" echoed to the screen; 01h; 0Ah echoes to standard output",
     "hello\r\nx"},
    {"closeout", "3Eh on handle 1 closes standard output; the next file opened is handle 1", ""},
    {"dosmisc", "02h leaves AL; an unknown AH keeps the carry; 30h is 5.00; 49h on a freed block succeeds",
     ""},
    {"stderr", "handle 2 is the screen while standard output is redirected", "err\r\n"},
    {"vectors", "an unused vector is 0000:0000", ""},
    {"lowcode", "code copied below the program runs there", ""},
    {"pages", "INT 10h 02h/03h/08h/09h take BH's page, 0Eh the page shown", ""},
    {"execpar", "4Bh runs a child with a command tail; 4Dh gives its return code; a child stays resident",
     ""},
};

TEST(DosCalls, EachProgramWritesWhatDosboxWrites) {
    for (const Call& c : CALLS) {
        SCOPED_TRACE(std::string(c.program) + ": " + c.what);
        // Drive C: a folder of the program's own, which must hold nothing more afterwards.
        const fs::path drive = fs::path(test::temp_path(std::string("drive_") + c.program));
        fs::remove_all(drive);
        fs::create_directories(drive);
        std::set<std::string> copied;
        for (const char* name : {c.program, "execkid", "execres"}) {
            fs::copy_file(fs::path(SRND_CPU_PROGRAMS) / (std::string(name) + ".com"),
                          drive / (std::string(name) + ".com"));
            copied.insert(std::string(name) + ".com");
        }
        const test::SrndRun run = test::run_srnd_once(
            {"--exec=" + (drive / (std::string(c.program) + ".com")).string(), "--drive-c=" + drive.string(),
             "--clock=virtual", "--console=cp437", "--audio=none"});
        EXPECT_EQ(run.status, 0) << run.err;
        const std::string expected = test::read_whole_file(std::string(SRND_SOURCE_DIR) +
                                                           "/tests/emu/dos/expected/" + c.program + ".txt");
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(run.out, expected);
        EXPECT_EQ(run.err, c.screen);
        std::set<std::string> left;
        for (const auto& entry : fs::directory_iterator(drive)) left.insert(entry.path().filename().string());
        EXPECT_EQ(left, copied) << "the program's files are gone again";
    }
}

}  // namespace
