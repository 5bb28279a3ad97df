// Runs the built srnd binary as a user would, with standard input from /dev/null, and collects its
// exit status and its two output streams.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace test {

struct SrndRun {
    int status = -1;
    std::string out;
    std::string err;
};

inline std::string read_whole_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline std::string write_temp_file(const std::string& name, const std::string& text) {
    const std::string path = ::testing::TempDir() + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

inline std::string shell_quoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

inline SrndRun run_srnd(const std::vector<std::string>& args) {
    const std::string out_path = ::testing::TempDir() + "srnd_run_stdout";
    const std::string err_path = ::testing::TempDir() + "srnd_run_stderr";
    std::string command = shell_quoted(SRND_BINARY);
    for (const std::string& a : args) command += " " + shell_quoted(a);
    command += " </dev/null >" + shell_quoted(out_path) + " 2>" + shell_quoted(err_path);
    const int raw = std::system(command.c_str());
    SrndRun run;
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = read_whole_file(out_path);
    run.err = read_whole_file(err_path);
    return run;
}

// The demo program's parts are in this tree (the host alone cannot show its pages).
inline bool demo_program_present() {
    return std::filesystem::exists(std::string(SRND_SOURCE_DIR) + "/app/main.cpp");
}

}  // namespace test
