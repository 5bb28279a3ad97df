#include "host/listen/sofa_guard.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "host/listen/byte_io.h"

extern char** environ;

namespace host {

namespace {

// However slow the machine, a reader that has not replied in this long is not going to (it is
// also limited in processor time, sofa_reader.h).
constexpr int READER_MOST_WAIT_MS = 120'000;
constexpr size_t MOST_REASON_BYTES = 4096;

// The program set; empty until one is (made on first use: it may be set from a static initialiser).
std::string& program_path() {
    static std::string path;
    return path;
}
std::mutex& program_lock() {
    static std::mutex lock;
    return lock;
}

std::string reader_program() {
    const std::lock_guard<std::mutex> hold(program_lock());
    return program_path();
}

// posix_spawn's two records of what to do, made and destroyed together.
struct SpawnOptions {
    SpawnOptions() {
        posix_spawn_file_actions_init(&files);
        posix_spawnattr_init(&attributes);
    }
    ~SpawnOptions() {
        posix_spawn_file_actions_destroy(&files);
        posix_spawnattr_destroy(&attributes);
    }
    SpawnOptions(const SpawnOptions&) = delete;
    SpawnOptions& operator=(const SpawnOptions&) = delete;
    posix_spawn_file_actions_t files;
    posix_spawnattr_t attributes;
};

// Reads the reader's reply until it ends, at most `most` bytes and READER_MOST_WAIT_MS; false when
// it does not end in time (the reader is then killed). A signal to this process does not end the
// wait: the reader is bounded, and the run looks at the signal when the start-up is done.
bool read_reply(int fd, pid_t reader, size_t most, std::string& reply, bool& too_long) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point give_up = Clock::now() + std::chrono::milliseconds(READER_MOST_WAIT_MS);
    char buffer[1 << 16];
    too_long = false;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(give_up - Clock::now()).count();
        if (left <= 0) {
            ::kill(reader, SIGKILL);
            return false;
        }
        pollfd wait{fd, POLLIN, 0};
        const int ready = ::poll(&wait, 1, int(left));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) continue;  // the time is looked at again
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) return true;
        if (reply.size() + size_t(n) > most) {
            // More than any reply to this request: a reader gone wrong.
            too_long = true;
            ::kill(reader, SIGKILL);
            return true;
        }
        reply.append(buffer, size_t(n));
    }
}

int wait_for(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    return status;
}

// The reply's responses or reason; false when it is not a whole reply.
bool decode_reply(const std::string& reply, size_t count, bool& refused, std::vector<EarResponses>& out,
                  std::string& why) {
    ByteReader in(reply);
    uint32_t magic = 0, kind = 0;
    if (!in.take_word(magic) || magic != READER_MAGIC || !in.take_word(kind)) return false;
    refused = kind == READER_REFUSED;
    if (refused) {
        uint32_t length = 0;
        if (!in.take_word(length) || length > MOST_REASON_BYTES || length != in.left()) return false;
        why.assign(length, '\0');
        return in.take(why.data(), length);
    }
    uint32_t arrays = 0;
    if (kind != READER_OK || !in.take_word(arrays) || arrays != 2 * count) return false;
    out.assign(count, {});
    for (EarResponses& r : out)
        for (std::vector<float>* ear : {&r.left, &r.right}) {
            uint32_t n = 0;
            if (!in.take_word(n) || n > SOFA_MOST_RESPONSE_SAMPLES || in.left() / sizeof(float) < n)
                return false;
            ear->resize(n);
            in.take(ear->data(), n * sizeof(float));
        }
    return in.left() == 0;
}

// The reader's command line: its name, the rate, and each azimuth as exactly as text holds it.
std::vector<std::string> reader_arguments(uint32_t rate_hz, const std::vector<double>& azimuths_deg) {
    std::vector<std::string> args{SOFA_READER_NAME, std::to_string(rate_hz)};
    for (const double azimuth : azimuths_deg) {
        char text[40];
        std::snprintf(text, sizeof text, "%.17g", azimuth);
        args.emplace_back(text);
    }
    return args;
}

// Starts `program` as the reader, the file open at `fd` its standard input and `reply_fd` its
// output; its process, or -1 with the reason in `why`.
pid_t start_reader(const std::string& program, int fd, int reply_fd, std::vector<std::string> args,
                   std::string& why) {
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    SpawnOptions options;
    posix_spawn_file_actions_adddup2(&options.files, fd, 0);
    posix_spawn_file_actions_adddup2(&options.files, reply_fd, 1);
    // What libmysofa or a sanitizer may print about a damaged file is not the run's to show.
    posix_spawn_file_actions_addopen(&options.files, 2, "/dev/null", O_WRONLY, 0);
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&options.attributes, &all);
    posix_spawnattr_setsigmask(&options.attributes, &none);
    posix_spawnattr_setflags(&options.attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    pid_t reader = -1;
    const int spawned =
        ::posix_spawn(&reader, program.c_str(), &options.files, &options.attributes, argv.data(), environ);
    if (spawned == 0) return reader;
    why = "cannot start the SOFA reader \"" + program + "\": " + std::strerror(spawned);
    return -1;
}

// The most a reply about `count` directions holds: its words and a reason, or each ear's response.
size_t most_reply_bytes(size_t count) {
    return 16 + MOST_REASON_BYTES + 2 * count * (4 + 4 * SOFA_MOST_RESPONSE_SAMPLES);
}

// How the reader ended: what it replied, whether it ended in time and within the reply's bounds,
// and its wait status.
struct ReaderEnd {
    std::string reply;
    bool in_time = false;
    bool too_long = false;
    int status = 0;
};

// Runs the reader named on the file open at `fd` until it ends; false with the reason in `why`
// when it cannot start.
bool run_reader(int fd, uint32_t rate_hz, const std::vector<double>& azimuths_deg, ReaderEnd& end,
                std::string& why) {
    const std::string program = reader_program();
    if (program.empty()) {
        why = "no program is named to read SOFA files";
        return false;
    }
    int pipe_ends[2];
    if (::pipe2(pipe_ends, O_CLOEXEC) != 0) {
        why = std::string("cannot start the SOFA reader: ") + std::strerror(errno);
        return false;
    }
    const pid_t reader =
        start_reader(program, fd, pipe_ends[1], reader_arguments(rate_hz, azimuths_deg), why);
    ::close(pipe_ends[1]);
    if (reader < 0) {
        ::close(pipe_ends[0]);
        return false;
    }
    end.in_time =
        read_reply(pipe_ends[0], reader, most_reply_bytes(azimuths_deg.size()), end.reply, end.too_long);
    ::close(pipe_ends[0]);
    end.status = wait_for(reader);
    return true;
}

// Why the reader gave no reply to look at: it ran out of time, or of its processor time, or a signal
// to the run stopped it as well; "" when it ended of itself.
std::string why_no_reply(const ReaderEnd& end) {
    if (!end.in_time)
        return "libmysofa did not finish reading it in " + std::to_string(READER_MOST_WAIT_MS / 1000) + " s";
    if (!WIFSIGNALED(end.status)) return "";
    const int stopped_by = WTERMSIG(end.status);
    if (stopped_by == SIGXCPU)
        return "libmysofa did not finish reading it in its processor time (it loops on some damaged files)";
    if (stopped_by == SIGINT || stopped_by == SIGTERM || stopped_by == SIGHUP || stopped_by == SIGQUIT)
        return std::string("the SOFA reader was stopped by signal ") + sigabbrev_np(stopped_by);
    return "";
}

}  // namespace

void set_sofa_reader_program(const std::string& path) {
    const std::lock_guard<std::mutex> hold(program_lock());
    program_path() = path;
}

std::string this_program() {
    // The file's own name rather than /proc/self/exe itself, which under a tool such as valgrind
    // would start the tool.
    char path[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? std::string(path, size_t(n)) : "/proc/self/exe";
}

bool is_sofa_reader(const char* argv0) {
    return argv0 && std::strcmp(argv0, SOFA_READER_NAME) == 0;
}

std::string check_responses(const std::vector<EarResponses>& responses, size_t count) {
    if (responses.size() != count) return "not a response for each direction";
    bool sound = false;
    for (const EarResponses& r : responses)
        for (const std::vector<float>* ear : {&r.left, &r.right}) {
            if (ear->empty() || ear->size() > SOFA_MOST_RESPONSE_SAMPLES)
                return "a response of " + std::to_string(ear->size()) + " taps";
            double energy = 0;
            for (const float x : *ear) {
                if (!std::isfinite(x)) return "a response that is not a finite number";
                energy += double(x) * x;
            }
            if (energy > SOFA_MOST_RESPONSE_ENERGY) {
                char text[160];
                std::snprintf(
                    text, sizeof text,
                    "a response %.0f dB louder than a unit impulse, where measured sets keep within %.0f dB",
                    10 * std::log10(energy), 10 * std::log10(SOFA_MOST_RESPONSE_ENERGY));
                return text;
            }
            sound = sound || energy > 0;
        }
    return sound || count == 0 ? "" : "responses that are all silent";
}

bool guarded_read_sofa(int fd, uint32_t rate_hz, const std::vector<double>& azimuths_deg,
                       std::vector<EarResponses>& out, std::string& why) {
    out.clear();
    if (::lseek(fd, 0, SEEK_SET) != 0) {
        why = std::strerror(errno);
        return false;
    }
    ReaderEnd end;
    if (!run_reader(fd, rate_hz, azimuths_deg, end, why)) return false;
    if (std::string stopped = why_no_reply(end); !stopped.empty()) {
        why = std::move(stopped);
        return false;
    }
    bool refused = false;
    if (end.too_long || !WIFEXITED(end.status) || WEXITSTATUS(end.status) != 0 ||
        !decode_reply(end.reply, azimuths_deg.size(), refused, out, why)) {
        out.clear();
        why = "a damaged file (libmysofa crashed reading it)";
        return false;
    }
    if (refused) return false;
    if (rate_hz == 0) return true;
    why = check_responses(out, azimuths_deg.size());
    if (why.empty()) return true;
    out.clear();
    return false;
}

}  // namespace host
