#include "host/files/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>
#include <vector>

namespace host {

namespace {

// "dir/rec.wav" -> "dir/rec.partial-XXXXXX.wav": the extension kept, so that a player knows it.
std::string temp_template(const std::string& final_path, int& suffix_length) {
    const std::filesystem::path p(final_path);
    const std::string extension = p.has_stem() ? p.extension().string() : "";
    const std::string stem = final_path.substr(0, final_path.size() - extension.size());
    suffix_length = int(extension.size());
    return stem + ".partial-XXXXXX" + extension;
}

// The temporary files neither put in place nor removed yet. A run that ends through exit() from
// anywhere (a library that gives up) unwinds nothing, so the process removes them on its way out.
struct Temporaries {
    std::mutex lock;
    std::set<std::string> paths;
};
Temporaries& temporaries() {
    static Temporaries* const all = new Temporaries;  // never destroyed: used until the very end
    return *all;
}
void remove_temporaries() {
    Temporaries& t = temporaries();
    const std::lock_guard<std::mutex> hold(t.lock);
    for (const std::string& path : t.paths) ::unlink(path.c_str());
    t.paths.clear();
}
void track_temporary(const std::string& path) {
    static const bool removed_at_exit = std::atexit(remove_temporaries) == 0;
    (void)removed_at_exit;
    Temporaries& t = temporaries();
    const std::lock_guard<std::mutex> hold(t.lock);
    t.paths.insert(path);
}
void forget_temporary(const std::string& path) {
    Temporaries& t = temporaries();
    const std::lock_guard<std::mutex> hold(t.lock);
    t.paths.erase(path);
}

mode_t new_file_mode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

void drop_from_cache(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return;
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
}

bool OutputFile::open(const std::string& path, std::string& why) {
    discard();
    temp_path_.clear();
    replaces_.clear();
    path_ = final_path_ = path;
    struct stat st {};
    const bool exists = ::stat(path.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) {
        why = std::strerror(EISDIR);
        return false;
    }
    if (exists && !S_ISREG(st.st_mode)) {
        fd_ = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        if (fd_ < 0) why = std::strerror(errno);
        return fd_ >= 0;
    }
    // A file the user may not write is not replaced behind its back.
    if (exists && ::access(path.c_str(), W_OK) != 0) {
        why = std::strerror(errno);
        return false;
    }
    std::error_code ec;
    if (exists) {
        const std::filesystem::path target = std::filesystem::canonical(path, ec);
        if (!ec) final_path_ = target.string();
    } else if (std::filesystem::is_symlink(path, ec)) {
        // A link to a file not there yet: the file is made where it points.
        const std::filesystem::path link(path), target = std::filesystem::read_symlink(link, ec);
        if (!ec) final_path_ = (target.is_absolute() ? target : link.parent_path() / target).string();
    }
    int suffix_length = 0;
    std::string name = temp_template(final_path_, suffix_length);
    std::vector<char> buffer(name.begin(), name.end());
    buffer.push_back('\0');
    fd_ = ::mkostemps(buffer.data(), suffix_length, O_CLOEXEC);
    if (fd_ < 0) {
        why = std::strerror(errno);
        return false;
    }
    temp_path_ = buffer.data();
    track_temporary(temp_path_);
    if (exists) replaces_ = final_path_;
    // The mode the file has, or a new file's.
    ::fchmod(fd_, exists ? (st.st_mode & 07777) : new_file_mode());
    return true;
}

// The stream's writes, so that the reason of a failure is kept (a FILE's error flag has none). A
// failure is told by writing less than asked, never by a negative count: glibc's stream takes a
// negative count as a length and reads past its buffer. After the first failure nothing more is
// written, so that the file ends where the failure was.
ssize_t OutputFile::write_stream(void* self, const char* data, size_t size) {
    OutputFile& out = *static_cast<OutputFile*>(self);
    if (out.write_error_ != 0) return 0;
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(out.fd_, data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            out.write_error_ = n < 0 ? errno : ENOSPC;
            break;
        }
        done += size_t(n);
    }
    return ssize_t(done);
}

std::FILE* OutputFile::stream() {
    if (!stream_ && fd_ >= 0) {
        write_error_ = 0;
        stream_ = ::fopencookie(this, "w", cookie_io_functions_t{nullptr, write_stream, nullptr, nullptr});
    }
    return stream_;
}

bool OutputFile::close_all(std::string& why) {
    bool ok = true;
    auto failed = [this, &ok, &why](int error) {
        // A pipe whose reader left (srnd --trace=/dev/stdout | head) is not a failure of the file:
        // SIGPIPE's status tells it, as for standard output.
        if (error == EPIPE && temp_path_.empty()) return;
        if (ok) why = std::strerror(error ? error : EIO);
        ok = false;
    };
    // The stream's error flag remembers a failed write that later writes buffered over.
    if (stream_ && (std::fflush(stream_) != 0 || std::ferror(stream_)))
        failed(write_error_ ? write_error_ : errno);
    // Only a file that replaces another needs to be on the disk before it does.
    if (fd_ >= 0 && !temp_path_.empty() && ::fsync(fd_) != 0) failed(errno);
    if (stream_ && std::fclose(stream_) != 0) failed(write_error_ ? write_error_ : errno);
    if (fd_ >= 0 && ::close(fd_) != 0) failed(errno);
    stream_ = nullptr;
    fd_ = -1;
    return ok;
}

bool OutputFile::finish(std::string& why) {
    if (finished_) return true;
    if (fd_ < 0) {
        why = "not open";
        return false;
    }
    errno = 0;
    if (!close_all(why)) {
        discard();
        return false;
    }
    finished_ = true;
    return true;
}

bool OutputFile::commit(std::string& why) {
    if (!finish(why)) return false;
    if (!temp_path_.empty() && std::rename(temp_path_.c_str(), final_path_.c_str()) != 0) {
        why = std::strerror(errno);
        discard();
        return false;
    }
    if (!temp_path_.empty()) forget_temporary(temp_path_);
    temp_path_.clear();
    replaces_.clear();
    finished_ = false;
    return true;
}

void OutputFile::discard() {
    finished_ = false;
    std::string ignored;
    close_all(ignored);
    if (!temp_path_.empty()) {
        ::unlink(temp_path_.c_str());
        forget_temporary(temp_path_);
    }
    temp_path_.clear();
    replaces_.clear();
}

}  // namespace host
