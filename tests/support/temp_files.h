// Temporary files of one test: named after the test and the process, since ctest runs the tests
// in parallel processes.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

namespace test {

inline std::string read_whole_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A temporary path of this test alone (ctest runs tests in parallel processes).
inline std::string temp_path(const std::string& name) {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return ::testing::TempDir() + "srnd_" + std::to_string(getpid()) + "_" + (info ? info->name() : "") +
           "_" + name;
}

inline std::string write_temp_file(const std::string& name, const std::string& text) {
    const std::string path = temp_path(name);
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

}  // namespace test
