/*
 * Starts a PulseAudio daemon in a private folder, waits until a client gets an answer from it, and
 * then runs client programs and a recorder against its socket. Child processes start in spawn(),
 * which reports a failed exec as exit status 127, and reap() bounds the wait for their end. Once
 * the constructor is done, a positive pid_ means the server has answered; otherwise why_not_ holds
 * the reason. The environment class then points this process's own PulseAudio and SDL use at that
 * server.
 */
#include "support/pulse_server.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace test {

namespace {

// Runs `args` in a child with `env` added, standard input from /dev/null, standard output to
// `out_fd` (or /dev/null), standard error to `err_path` (or /dev/null). Returns its pid, or -1.
pid_t spawn(const std::vector<std::string>& args, const std::vector<std::pair<std::string, std::string>>& env,
            int out_fd, const std::string& err_path) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // The child's environment made here: between fork and exec only what is safe with threads.
    std::vector<std::string> entries;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        bool replaced = false;
        // The "=" belongs to the match: a new HOME drops the inherited "HOME=/root" but keeps
        // "HOMEPAGE=x". Without the drop the child would have two entries of one name, and a
        // lookup could find the old one.
        for (const auto& kv : env) replaced = replaced || entry.rfind(kv.first + "=", 0) == 0;
        if (!replaced) entries.push_back(entry);
    }
    for (const auto& [name, value] : env) entries.push_back(name + "=" + value);
    // Pointers are taken only once `entries` is complete, since a later push_back could move the
    // strings and leave them dangling.
    std::vector<char*> envp;
    for (std::string& e : entries) envp.push_back(e.data());
    envp.push_back(nullptr);
    const pid_t pid = ::fork();
    // The parent leaves here with the child's pid, or with -1 when fork failed; everything below
    // runs in the child.
    if (pid != 0) return pid;
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, STDIN_FILENO);
    ::dup2(out_fd >= 0 ? out_fd : null, STDOUT_FILENO);
    // Appending lets several children in turn share one log, as successive recorders do with
    // parec.log.
    const int err = err_path.empty() ? null : ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    ::dup2(err >= 0 ? err : null, STDERR_FILENO);
    ::execvpe(argv[0], argv.data(), envp.data());
    ::_exit(127);
}

// Waits for `pid` up to `patience`; then kills it. Returns its exit status (-1 if killed).
int reap(pid_t pid, std::chrono::milliseconds patience) {
    const auto until = std::chrono::steady_clock::now() + patience;
    int status = 0;
    // With WNOHANG, waitpid gives 0 while the child still runs, so the loop polls every 5 ms until
    // it ends or the patience is used up.
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > until) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // A child ended by a signal has no exit status and gives -1 too, so a recorder stopped by
    // SIGTERM may well end that way.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string read_file(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

PulseServer::PulseServer() {
    const char* tmp = std::getenv("TMPDIR");
    // mkdtemp writes the folder's final name over the X's in place, so the string must be
    // modifiable. folder_ is set only after it succeeds, and the destructor removes nothing while
    // folder_ is empty.
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/srnd_pulse_XXXXXX";
    if (!::mkdtemp(pattern.data())) {
        why_not_ = "no private folder for it";
        return;
    }
    folder_ = pattern;
    for (const char* sub : {"/run", "/state", "/home"}) ::mkdir((folder_ + sub).c_str(), 0700);
    address_ = "unix:" + folder_ + "/native";
    const std::vector<std::string> args = {
        "pulseaudio",
        "-n",
        "--daemonize=no",
        "--exit-idle-time=-1",
        "--use-pid-file=no",
        "--system=no",
        "--log-level=error",
        "--log-target=stderr",
        "-L",
        "module-native-protocol-unix socket=" + folder_ + "/native auth-anonymous=1",
        "-L",
        std::string("module-null-sink sink_name=") + STEREO_SINK +
            " channels=2 rate=" + std::to_string(RATE_HZ) +
            " format=float32le norewinds=1 sink_properties=device.description=" + STEREO_SINK,
        "-L",
        std::string("module-null-sink sink_name=") + SURROUND_SINK +
            " channels=6 rate=" + std::to_string(RATE_HZ) +
            " format=float32le norewinds=1 sink_properties=device.description=" + SURROUND_SINK +
            " channel_map=" + SURROUND_MAP,
    };
    const std::vector<std::pair<std::string, std::string>> env = {{"XDG_RUNTIME_DIR", folder_ + "/run"},
                                                                  {"PULSE_RUNTIME_PATH", folder_ + "/run"},
                                                                  {"PULSE_STATE_PATH", folder_ + "/state"},
                                                                  {"HOME", folder_ + "/home"}};
    pid_ = spawn(args, env, -1, folder_ + "/log");
    if (pid_ < 0) {
        why_not_ = "cannot start a process";
        return;
    }
    // Ready once a client gets an answer; gone if it ended (no such program, refused to start).
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (true) {
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            // waitpid has already collected the process, so its pid may be given to another one;
            // -1 keeps the destructor from signalling it.
            pid_ = -1;
            const std::string log = read_file(folder_ + "/log");
            why_not_ =
                WIFEXITED(status) && WEXITSTATUS(status) == 127
                    ? "no pulseaudio program (Debian's pulseaudio package)"
                    : "pulseaudio did not start: " + (log.empty() ? std::string("no reason given") : log);
            return;
        }
        int answered = -1;
        run_client({"pactl", "info"}, &answered);
        // Leaving with pid_ still positive is what makes running() true. The two breaks below end
        // the server instead and set pid_ to -1.
        if (answered == 0) return;
        if (answered == 127) {
            why_not_ = "no pactl program (Debian's pulseaudio-utils package)";
            break;
        }
        if (std::chrono::steady_clock::now() > until) {
            why_not_ = "pulseaudio did not answer within 15 s";
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(pid_, SIGTERM);
    reap(pid_, std::chrono::seconds(2));
    pid_ = -1;
}

PulseServer::~PulseServer() {
    // The recorder goes first: it is a client of the server and has its log in the folder removed
    // below.
    stop_recording();
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        reap(pid_, std::chrono::seconds(3));
    }
    std::error_code ignored;
    // The error_code overload reports a failed removal through `ignored` instead of throwing out
    // of a destructor.
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
}

std::string PulseServer::run_client(const std::vector<std::string>& args, int* status) const {
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) {
        if (status) *status = -1;
        return "";
    }
    const pid_t pid = spawn(args, {{"PULSE_SERVER", address_}}, pipe_fds[1], "");
    ::close(pipe_fds[1]);
    std::string out;
    char buffer[4096];
    // Read to end of file before reaping, since a child with more output than the pipe holds would
    // otherwise block and never exit. End of file comes only because the parent closed its own
    // write end above.
    for (ssize_t n; (n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, size_t(n));
    ::close(pipe_fds[0]);
    const int code = pid > 0 ? reap(pid, std::chrono::seconds(10)) : -1;
    if (status) *status = code;
    return out;
}

bool PulseServer::start_recording(const std::string& sink, unsigned channels, const std::string& channel_map,
                                  const std::string& path) {
    // One recorder at a time: recorder_ holds a single pid, and a second start would lose the
    // first.
    stop_recording();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) return false;
    recorder_ = spawn({"parec", "--device=" + sink + ".monitor", "--format=float32le", "--raw",
                       "--rate=" + std::to_string(RATE_HZ), "--channels=" + std::to_string(channels),
                       "--channel-map=" + channel_map, "--latency-msec=5"},
                      {{"PULSE_SERVER", address_}}, fd, folder_ + "/parec.log");
    ::close(fd);
    // True means the process was started; parec may still be connecting, so frames can come later.
    return recorder_ > 0;
}

void PulseServer::stop_recording() {
    if (recorder_ <= 0) return;
    ::kill(recorder_, SIGTERM);
    // Waiting here means the recorder no longer writes to its file once this returns.
    reap(recorder_, std::chrono::seconds(3));
    recorder_ = -1;
}

PulseClientEnvironment::PulseClientEnvironment(const PulseServer& server, const std::string& sink) {
    // The server's own default, so that what SDL says of the default device is this sink too.
    server.run_client({"pactl", "set-default-sink", sink});
    for (const auto& [name, value] : {std::pair<std::string, std::string>{"PULSE_SERVER", server.address()},
                                      {"SDL_AUDIODRIVER", "pulseaudio"}}) {
        const char* old = std::getenv(name.c_str());
        // `had` tells a variable that was unset from one set to an empty string, as both are saved
        // with an empty value.
        saved_.push_back({name, old ? old : "", old != nullptr});
        ::setenv(name.c_str(), value.c_str(), 1);
    }
}

PulseClientEnvironment::~PulseClientEnvironment() {
    for (const Saved& s : saved_) {
        if (s.had)
            ::setenv(s.name.c_str(), s.value.c_str(), 1);
        else
            ::unsetenv(s.name.c_str());
    }
}

}  // namespace test
