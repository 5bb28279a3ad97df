// Drive C: as a host folder: DOS names found inside it whatever their case and separators, and no
// name leading out of it: ".." stops at the root, absolute names start there, other drives and
// links are refused.
#include "emu/dos/drive.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "emu/dos/errors.h"
#include "support/temp_files.h"

namespace {

namespace fs = std::filesystem;
using emu::DosDrive;
namespace dos_error = emu::dos_error;

class DriveTest : public ::testing::Test {
  protected:
    DriveTest() : root(test::temp_path("drive")), outside(test::temp_path("outside")) {
        fs::create_directories(root / "Sub");
        fs::create_directories(outside);
        for (const fs::path& f :
             {root / "FILE.TXT", root / "lower.txt", root / "Sub" / "inner.txt", outside / "SECRET.TXT"})
            std::ofstream(f) << "x";
        fs::create_symlink(outside / "SECRET.TXT", root / "LINK.TXT");
        fs::create_directory_symlink(outside, root / "LINKDIR");
    }
    fs::path root, outside;
};

TEST_F(DriveTest, NamesAreFoundInsideTheFolderAndNeverOutside) {
    const struct {
        const char* name;
        uint16_t error;
        bool exists;
        const char* host_name;  // the last part's name on the host
    } cases[] = {
        {"FILE.TXT", 0, true, "FILE.TXT"},
        {"file.txt", 0, true, "FILE.TXT"},
        {"LOWER.TXT", 0, true, "lower.txt"},
        {"SUB\\INNER.TXT", 0, true, "inner.txt"},
        {"sub/inner.txt", 0, true, "inner.txt"},
        {"C:\\SUB\\..\\FILE.TXT", 0, true, "FILE.TXT"},
        {"c:FILE.TXT", 0, true, "FILE.TXT"},
        {"..\\FILE.TXT", 0, true, "FILE.TXT"},  // the root's parent is the root
        {"\\..\\..\\FILE.TXT", 0, true, "FILE.TXT"},
        {"..\\outside\\SECRET.TXT", dos_error::PATH_NOT_FOUND, false, ""},
        {"/etc/passwd", dos_error::PATH_NOT_FOUND, false, ""},
        {"LINK.TXT", dos_error::ACCESS_DENIED, true, "LINK.TXT"},  // a link is never followed
        {"LINKDIR\\SECRET.TXT", dos_error::PATH_NOT_FOUND, false, ""},
        {"D:\\FILE.TXT", dos_error::PATH_NOT_FOUND, false, ""},
        {"new.tmp", 0, false, "NEW.TMP"},  // a name to make: DOS's upper case
        {"NOSUCH\\NEW.TMP", dos_error::PATH_NOT_FOUND, false, ""},
        {"FILE?.TXT", dos_error::FILE_NOT_FOUND, false, ""},
        {"SUB\\", 0, true, "Sub"},  // the folder itself (which no file function takes)
    };
    const DosDrive drive(root.string());
    ASSERT_TRUE(drive.confined()) << drive.root_error();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DosDrive::Place place = drive.find(c.name);
        EXPECT_EQ(place.error, c.error);
        if (c.error && c.error != dos_error::ACCESS_DENIED) continue;
        EXPECT_EQ(place.exists, c.exists);
        if (*c.host_name) {
            EXPECT_EQ(place.name, c.host_name);
        }
    }
}

TEST_F(DriveTest, TheCurrentFolderMovesWithinTheDriveOnly) {
    DosDrive drive(root.string());
    EXPECT_EQ(drive.current_directory(), "");
    EXPECT_EQ(drive.change_directory("sub"), 0);
    EXPECT_EQ(drive.current_directory(), "SUB");
    EXPECT_TRUE(drive.find("INNER.TXT").exists);
    EXPECT_TRUE(drive.find("..\\FILE.TXT").exists);
    EXPECT_EQ(drive.change_directory("..\\..\\.."), 0);
    EXPECT_EQ(drive.current_directory(), "");
    EXPECT_EQ(drive.change_directory("LINKDIR"), dos_error::PATH_NOT_FOUND);
    EXPECT_EQ(drive.change_directory("FILE.TXT"), dos_error::PATH_NOT_FOUND);
    EXPECT_EQ(drive.change_directory(""), dos_error::PATH_NOT_FOUND);
    EXPECT_EQ(drive.current_directory(), "");
}

// The host's current folder inside the drive is where the program starts; without a folder the
// names are the host's own.
TEST_F(DriveTest, StartsInTheHostsFolderWhenThatIsInside) {
    const fs::path was = fs::current_path();
    fs::current_path(root / "Sub");
    const DosDrive inside(root.string());
    const DosDrive host_names;
    fs::current_path(was);
    EXPECT_EQ(inside.current_directory(), "SUB");
    EXPECT_TRUE(inside.find("INNER.TXT").exists);
    EXPECT_FALSE(host_names.confined());
    const DosDrive::Place place = host_names.find((outside / "SECRET.TXT").string());
    EXPECT_EQ(place.error, 0);
    EXPECT_TRUE(place.exists);
}

}  // namespace
