// Runs the built srnd binary as a user would, with standard input from /dev/null, and collects its
// exit status and its two output streams.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "temp_files.h"

namespace test {

struct SrndRun {
    int status = -1;
    std::string out;
    std::string err;
};

inline std::string shell_quoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

inline SrndRun run_srnd(const std::vector<std::string>& args) {
    const std::string out_path = temp_path("stdout");
    const std::string err_path = temp_path("stderr");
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
