// Temporary files of one test, in a folder of that test alone (ctest runs the tests in parallel
// processes): made on first use and removed, with all that is in it, when the test ends, so that a
// run of the suite leaves the temporary folder as it found it.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

namespace test {

inline std::string read_whole_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The folder of the running test (or of the process, outside a test), without creating it.
inline std::filesystem::path temp_dir_name() {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = "srnd_" + std::to_string(getpid());
    if (info) name += std::string("_") + info->test_suite_name() + "_" + info->name();
    for (char& c : name)
        if (c == '/') c = '_';  // parameterised tests have a '/' in their names
    return std::filesystem::path(::testing::TempDir()) / name;
}

namespace detail {
// Removes each test's folder when the test ends, and the process's own at the end of the run.
class TempDirRemover : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override { remove(); }
    void OnTestProgramEnd(const ::testing::UnitTest&) override { remove(); }
    static void remove() {
        std::error_code ignored;
        std::filesystem::remove_all(temp_dir_name(), ignored);
    }
};
inline const bool temp_dir_remover_installed =
    (::testing::UnitTest::GetInstance()->listeners().Append(new TempDirRemover), true);
}  // namespace detail

// The running test's folder, created if need be; ends in '/'.
inline std::string temp_dir() {
    const std::filesystem::path dir = temp_dir_name();
    std::filesystem::create_directories(dir);
    return dir.string() + "/";
}

// A path of this test alone in its folder.
inline std::string temp_path(const std::string& name) {
    return temp_dir() + name;
}

inline std::string write_temp_file(const std::string& name, const std::string& text) {
    const std::string path = temp_path(name);
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

}  // namespace test
