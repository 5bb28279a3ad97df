// DOS 3Ch, 3Dh and 5Bh on drive C:: a regular file or a device name opens on the lowest free
// handle; everything else is refused with DOS's error, never waited on (a FIFO without a writer),
// and a program that has used all its handles gets error 4.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "emu/dos/errors.h"
#include "emu/memory_map.h"
#include "support/machine_fixture.h"
#include "support/temp_files.h"

namespace {

namespace fs = std::filesystem;
namespace dos_error = emu::dos_error;

const pc::FarPtr NAME_AT = pc::far_ptr(emu::layout::PROGRAM_DATA_SEG, 0x0100);
constexpr uint16_t FIRST_FREE_HANDLE = 5;

// What a DOS function left: AX, and whether it failed (the carry).
struct Answer {
    uint16_t ax;
    bool failed;
};

// Drive C: a file, a folder, a link and a FIFO.
fs::path made_drive() {
    const fs::path root = test::temp_path("open_drive");
    fs::remove_all(root);
    fs::create_directories(root / "SUB");
    std::ofstream(root / "FILE.TXT") << "contents";
    fs::create_symlink(root / "FILE.TXT", root / "LINK.TXT");
    EXPECT_EQ(::mkfifo((root / "PIPE").c_str(), 0600), 0);
    return root;
}

emu::MachineSettings on_drive(const fs::path& root) {
    emu::MachineSettings s = test::virtual_settings();
    s.drive_c = root.string();
    return s;
}

class DosOpenTest : public test::MachineTest {
  protected:
    DosOpenTest() : MachineTest(on_drive(made_drive())), drive(test::temp_path("open_drive")) {}

    // INT 21h function `ax` on `name`, called by the program running.
    Answer call(uint16_t ax, const std::string& name) {
        for (size_t i = 0; i <= name.size(); ++i)
            m.memory.write8(pc::linear(NAME_AT) + uint32_t(i), i < name.size() ? uint8_t(name[i]) : 0);
        pc::Regs r;
        r.ax = ax;
        r.ds = NAME_AT.seg;
        r.dx = NAME_AT.off;
        pc::int86(0x21, r);
        return {r.ax, (r.flags & pc::FLAG_CARRY) != 0};
    }

    const fs::path drive;
};

TEST_F(DosOpenTest, OpensRegularFilesAndDevicesAndRefusesTheRest) {
    const struct {
        const char* what;
        uint16_t ax;
        const char* name;
        Answer answer;
    } cases[] = {
        {"a file, to read", 0x3D00, "FILE.TXT", {FIRST_FREE_HANDLE, false}},
        {"a file, whatever the case", 0x3D02, "file.txt", {FIRST_FREE_HANDLE, false}},
        {"a device name, in any folder", 0x3D01, "SUB\\NUL.TXT", {FIRST_FREE_HANDLE, false}},
        {"an access mode that is none", 0x3D03, "FILE.TXT", {dos_error::INVALID_ACCESS, true}},
        {"a name that is not there", 0x3D00, "NOSUCH.TXT", {dos_error::FILE_NOT_FOUND, true}},
        {"a folder that is not there", 0x3D00, "NOSUCH\\FILE.TXT", {dos_error::PATH_NOT_FOUND, true}},
        {"a folder", 0x3D00, "SUB", {dos_error::ACCESS_DENIED, true}},
        {"a FIFO, to read", 0x3D00, "PIPE", {dos_error::ACCESS_DENIED, true}},
        {"a FIFO, created again", 0x3C00, "PIPE", {dos_error::ACCESS_DENIED, true}},
        {"a link", 0x3D00, "LINK.TXT", {dos_error::ACCESS_DENIED, true}},
        {"a new file that is there", 0x5B00, "FILE.TXT", {dos_error::FILE_EXISTS, true}},
        {"a new file that is not", 0x5B00, "NEW.TXT", {FIRST_FREE_HANDLE, false}},
        {"a file created again", 0x3C00, "FILE.TXT", {FIRST_FREE_HANDLE, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Answer a{};
        run([&] { a = call(c.ax, c.name); });  // a program of its own: the standard handles only
        EXPECT_EQ(a.ax, c.answer.ax);
        EXPECT_EQ(a.failed, c.answer.failed);
    }
    EXPECT_TRUE(fs::is_regular_file(drive / "NEW.TXT"));
    EXPECT_EQ(fs::file_size(drive / "FILE.TXT"), 0u) << "3Ch truncates";
    EXPECT_TRUE(fs::is_fifo(drive / "PIPE"));
}

TEST_F(DosOpenTest, AProgramWithEveryHandleOpenGetsTooManyFiles) {
    run([&] {
        for (uint16_t handle = FIRST_FREE_HANDLE; handle < 20; ++handle) {
            const Answer a = call(0x3D00, handle % 2 ? "FILE.TXT" : "NUL");
            ASSERT_FALSE(a.failed) << handle;
            EXPECT_EQ(a.ax, handle);
        }
        for (const char* name : {"FILE.TXT", "NUL", "NOSUCH.TXT"}) {
            SCOPED_TRACE(name);
            const Answer a = call(0x3D00, name);
            EXPECT_TRUE(a.failed);
            EXPECT_EQ(a.ax, dos_error::TOO_MANY_FILES);
        }
    });
}

}  // namespace
