// Runs the built srnd binary as a user would, with standard input from /dev/null, and collects its
// exit status and its two output streams.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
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

// An environment variable as the run sees it (value null: unset).
struct EnvSetting {
    const char* name;
    const char* value;
};

// Every test starts srnd this one way: fork and exec the built binary with `args`, standard input
// from `input` (closed here in the parent), output and errors to the two files (a path left empty:
// to `input` as well, a terminal's other side). Returns the pid.
inline pid_t spawn_srnd(const std::vector<std::string>& args, int input, const std::string& out_path,
                        const std::string& err_path, const std::vector<EnvSetting>& env = {}) {
    const pid_t pid = fork();
    if (pid == 0) {
        for (const EnvSetting& e : env) {
            if (e.value)
                setenv(e.name, e.value, 1);
            else
                unsetenv(e.name);
        }
        dup2(input, STDIN_FILENO);
        if (out_path.empty()) dup2(input, STDOUT_FILENO);
        if (err_path.empty()) dup2(input, STDERR_FILENO);
        if (input > STDERR_FILENO) close(input);
        if (!out_path.empty()) std::freopen(out_path.c_str(), "w", stdout);
        if (!err_path.empty()) std::freopen(err_path.c_str(), "w", stderr);
        std::vector<char*> argv{const_cast<char*>(SRND_BINARY)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(SRND_BINARY, argv.data());
        _exit(127);
    }
    close(input);
    return pid;
}

// How a started process ended, as Child::wait_within saw it.
struct ChildEnd {
    bool in_time = false;    // false: it was still running when the wait gave up, and was killed
    int status = -1;         // its exit status; -1 when a signal ended it
    int signal = 0;          // the signal that ended it, or 0
    double cpu_seconds = 0;  // user and system time of all its threads, to its end
};

// A started process (srnd, or a server a test brings up) that is killed and reaped on every way
// out of the test, a failed ASSERT included, so that no test leaves one running: an orphan on a
// closed terminal, or one that holds a port or a display.
class Child {
  public:
    explicit Child(pid_t pid = -1) : pid_(pid) {}
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child() { kill_and_reap(); }

    pid_t pid() const { return pid_; }
    bool started() const { return pid_ > 0; }

    // Waits up to `seconds` for its end; past that, kills it and says it did not end in time.
    ChildEnd wait_within(double seconds) {
        ChildEnd end;
        if (!started()) return end;
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        int raw = 0;
        rusage used{};
        for (;;) {
            const pid_t got = wait4(pid_, &raw, WNOHANG, &used);
            if (got == pid_) {
                end.in_time = true;
                break;
            }
            if (got < 0 && errno != EINTR) return end;
            if (std::chrono::steady_clock::now() >= give_up) {
                kill(pid_, SIGKILL);
                while (wait4(pid_, &raw, 0, &used) < 0 && errno == EINTR) {
                }
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        pid_ = -1;
        end.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        end.signal = WIFSIGNALED(raw) ? WTERMSIG(raw) : 0;
        end.cpu_seconds = double(used.ru_utime.tv_sec + used.ru_stime.tv_sec) +
                          double(used.ru_utime.tv_usec + used.ru_stime.tv_usec) / 1e6;
        return end;
    }

    // The CPU time (user and system, all threads) it has used so far, from /proc; -1 when gone.
    double cpu_seconds() const {
        if (!started()) return -1;
        const std::string text = read_whole_file("/proc/" + std::to_string(pid_) + "/stat");
        const size_t name_end = text.rfind(')');  // the command's name may hold blanks and ')'
        if (name_end == std::string::npos) return -1;
        std::istringstream fields(text.substr(name_end + 1));
        std::string field;
        long long utime = 0, stime = 0;
        for (int k = 3; fields >> field; ++k) {  // field 3 is the state; 14 and 15 the times
            if (k == 14) utime = std::stoll(field);
            if (k == 15) {
                stime = std::stoll(field);
                return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
            }
        }
        return -1;
    }

    void kill_and_reap() {
        if (!started()) return;
        kill(pid_, SIGKILL);
        while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
    }

  private:
    pid_t pid_;
};

inline int wait_for_status(pid_t pid) {
    int raw = 0;
    waitpid(pid, &raw, 0);
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

// Starts srnd in the background (standard input from /dev/null, output to files); returns its pid.
inline pid_t start_srnd(const std::vector<std::string>& args, const std::string& out_path,
                        const std::string& err_path) {
    return spawn_srnd(args, open("/dev/null", O_RDONLY), out_path, err_path);
}

// The same with a pseudo-terminal on standard input, as when a person types at a terminal while the
// output goes to a file; `keyboard` is where the test types (the terminal's master side). With
// `err_path` empty, standard error goes to that terminal too (the test reads it from `keyboard`).
inline pid_t start_srnd_at_keyboard(const std::vector<std::string>& args, const std::string& out_path,
                                    const std::string& err_path, int& keyboard) {
    int terminal = -1;
    keyboard = -1;
    if (openpty(&keyboard, &terminal, nullptr, nullptr, nullptr) != 0) return -1;
    // The child must not hold the master side, or the terminal would never hang up on it.
    fcntl(keyboard, F_SETFD, FD_CLOEXEC);
    return spawn_srnd(args, terminal, out_path, err_path);
}

// srnd wholly on a pseudo-terminal of `cols` x `rows` (input, output and errors), as a person runs it
// in a terminal window, with `env` set; `terminal` is the master side, where the test reads what is
// shown and types.
inline pid_t start_srnd_on_terminal(const std::vector<std::string>& args, const std::vector<EnvSetting>& env,
                                    unsigned short cols, unsigned short rows, int& terminal) {
    int side = -1;
    terminal = -1;
    winsize size{rows, cols, 0, 0};
    if (openpty(&terminal, &side, nullptr, nullptr, &size) != 0) return -1;
    fcntl(terminal, F_SETFD, FD_CLOEXEC);
    return spawn_srnd(args, side, "", "", env);
}

// Waits up to `seconds` for `text` to be in the file at `path` (what a running srnd writes); false
// when it does not come.
inline bool wait_for_text_in_file(const std::string& path, const std::string& text, double seconds) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (read_whole_file(path).find(text) == std::string::npos) {
        if (std::chrono::steady_clock::now() >= give_up) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// The longest a run that a test waits for may take, far beyond any test's own (a few seconds, a
// minute on a loaded machine): a run that hangs is killed and fails its test with what it wrote.
constexpr double RUN_MOST_SECONDS = 300;

// One run of the binary to its end, as a user would start it with standard input from /dev/null;
// its outputs in files named after `tag`.
inline SrndRun run_srnd_once(const std::vector<std::string>& args, const std::string& tag = "") {
    const std::string out_path = temp_path("stdout" + tag);
    const std::string err_path = temp_path("stderr" + tag);
    SrndRun run;
    Child srnd(start_srnd(args, out_path, err_path));
    const ChildEnd end = srnd.wait_within(RUN_MOST_SECONDS);
    run.status = end.status;
    run.out = read_whole_file(out_path);
    run.err = read_whole_file(err_path);
    if (!end.in_time)
        ADD_FAILURE() << "srnd was still running after " << RUN_MOST_SECONDS
                      << " s, and was killed: " << run.err;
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

// The demo program's parts are in this tree (the host alone cannot show its pages).
inline bool demo_program_present() {
    return std::filesystem::exists(std::string(SRND_SOURCE_DIR) + "/app/main.cpp");
}

}  // namespace test
