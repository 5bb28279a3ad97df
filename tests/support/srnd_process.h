// Runs the built srnd binary as a user would, with standard input from /dev/null, and collects its
// exit status and its two output streams.
#pragma once

#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_files.h"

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

// One run of the binary, its outputs in files named after `tag`.
inline SrndRun run_srnd_once(const std::vector<std::string>& args, const std::string& tag = "") {
    const std::string out_path = temp_path("stdout" + tag);
    const std::string err_path = temp_path("stderr" + tag);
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

// With SRND_EXEC_TWIN naming SRND.COM (the exec: copies of the whole-run tests), every run is made
// twice: by the host build, and by SRND.COM on the machine's processor core (--exec), and the two
// must agree (exec_twin.cpp says in what). The host build's run is what the test goes on to check.
void expect_exec_twin_agrees(const std::vector<std::string>& args, const SrndRun& host);

inline SrndRun run_srnd(const std::vector<std::string>& args) {
    const SrndRun run = run_srnd_once(args);
    if (std::getenv("SRND_EXEC_TWIN")) expect_exec_twin_agrees(args, run);
    return run;
}

// Starts srnd in the background (standard input from /dev/null, output to files); returns its pid.
inline pid_t start_srnd(const std::vector<std::string>& args, const std::string& out_path,
                        const std::string& err_path) {
    const pid_t pid = fork();
    if (pid == 0) {
        std::freopen("/dev/null", "r", stdin);
        std::freopen(out_path.c_str(), "w", stdout);
        std::freopen(err_path.c_str(), "w", stderr);
        std::vector<char*> argv{const_cast<char*>(SRND_BINARY)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(SRND_BINARY, argv.data());
        _exit(127);
    }
    return pid;
}

// The same with a pseudo-terminal on standard input, as when a person types at a terminal while the
// output goes to a file; `keyboard` is where the test types (the terminal's master side). With
// `err_path` empty, standard error goes to that terminal too (the test reads it from `keyboard`).
inline pid_t start_srnd_at_keyboard(const std::vector<std::string>& args, const std::string& out_path,
                                    const std::string& err_path, int& keyboard) {
    int terminal = -1;
    keyboard = -1;
    if (openpty(&keyboard, &terminal, nullptr, nullptr, nullptr) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        close(keyboard);
        dup2(terminal, STDIN_FILENO);
        if (err_path.empty()) dup2(terminal, STDERR_FILENO);
        close(terminal);
        std::freopen(out_path.c_str(), "w", stdout);
        if (!err_path.empty()) std::freopen(err_path.c_str(), "w", stderr);
        std::vector<char*> argv{const_cast<char*>(SRND_BINARY)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(SRND_BINARY, argv.data());
        _exit(127);
    }
    close(terminal);
    return pid;
}

inline int wait_for_status(pid_t pid) {
    int raw = 0;
    waitpid(pid, &raw, 0);
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

// The demo program's parts are in this tree (the host alone cannot show its pages).
inline bool demo_program_present() {
    return std::filesystem::exists(std::string(SRND_SOURCE_DIR) + "/app/main.cpp");
}

}  // namespace test
