/*
 * Keeps arrays of samples in one file per key and gives them back only when the whole file checks
 * out. Writing builds all the bytes in memory, ends them with a checksum and puts them in place
 * under a name hashed from the key. Reading finds the same name, loads the file within a size
 * limit and parses it in the order it was written. Failures come back as false or an empty string,
 * so the caller can prepare the arrays afresh.
 */
#include "host/listen/response_cache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/listen/byte_io.h"

namespace host {

namespace {

// The layout: MAGIC, a word that tells the byte order, the key's length and bytes, the number of
// arrays, each as its length and samples, and a checksum of all of it.
constexpr char MAGIC[16] = {'s', 'r', 'n', 'd', ' ', 'r', 'e', 's', 'p', 'o', 'n', 's', 'e', 's', ' ', '1'};
constexpr uint32_t ORDER_MARK = 0x01020304;
constexpr size_t MOST_BYTES = size_t(16) << 20;  // far more than any set of responses
constexpr uint32_t MOST_SAMPLES = 1u << 20;

std::string path_for(const std::string& dir, const std::string& key) {
    char name[40];
    std::snprintf(name, sizeof name, "responses-%016llx.bin",
                  static_cast<unsigned long long>(cache_checksum(key.data(), key.size())));
    return dir + "/" + name;
}

bool read_small_file(const std::string& path, std::string& out) {
    // O_NOFOLLOW refuses a symbolic link in the file's place. The checks below use the open
    // descriptor, so they hold for the very file that is read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    struct stat st {};
    // The size is bounded before the buffer is made, so a huge file costs no memory.
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && size_t(st.st_size) <= MOST_BYTES;
    if (ok) {
        out.resize(size_t(st.st_size));
        size_t got = 0;
        while (ok && got < out.size()) {
            const ssize_t n = ::read(fd, out.data() + got, out.size() - got);
            if (n < 0 && errno == EINTR) continue;
            // An end of file here means the file shrank after fstat(), which counts as a failure.
            if (n <= 0)
                ok = false;
            else
                got += size_t(n);
        }
    }
    ::close(fd);
    return ok;
}

// mkdir -p, each new directory for the user alone (as XDG asks of the cache's).
bool make_dirs(const std::string& dir) {
    // Makes each leading part in turn: "/home/u/.cache" gives "/home", "/home/u", then the whole.
    // Starting at 1 skips the root's slash.
    for (size_t at = 1; at <= dir.size(); ++at) {
        if (at < dir.size() && dir[at] != '/') continue;
        const std::string part = dir.substr(0, at);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    // EEXIST is also what mkdir() gives when a plain file has the name, so the last part is
    // checked to be a directory.
    struct stat st {};
    return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

uint64_t cache_checksum(const void* data, size_t n) {
    uint64_t h = 14695981039346656037ull;  // FNV-1a
    const auto* p = static_cast<const unsigned char*>(data);
    // The product wraps modulo 2^64, as the hash intends. Empty input gives the starting value.
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

std::string user_cache_dir() {
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    if (xdg && xdg[0] == '/') return std::string(xdg) + "/srnd";
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return std::string(home) + "/.cache/srnd";
    return "";
}

bool parse_cached_arrays(std::string data, const std::string& key, size_t count,
                         std::vector<std::vector<float>>& arrays) {
    // Without this, the subtraction below would wrap round for a file shorter than its checksum.
    if (data.size() < sizeof(uint64_t)) return false;
    const size_t body = data.size() - sizeof(uint64_t);
    uint64_t sum = 0;
    std::memcpy(&sum, data.data() + body, sizeof sum);
    if (sum != cache_checksum(data.data(), body)) return false;
    data.resize(body);

    ByteReader in(data);
    char magic[sizeof MAGIC];
    uint32_t order = 0, key_size = 0, arrays_stored = 0;
    if (!in.take(magic, sizeof magic) || std::memcmp(magic, MAGIC, sizeof MAGIC) != 0) return false;
    if (!in.take_word(order) || order != ORDER_MARK) return false;
    // The length is compared with the key's and with the bytes left before anything of that size
    // is allocated.
    if (!in.take_word(key_size) || key_size != key.size() || in.left() < key_size) return false;
    std::string stored_key(key_size, '\0');
    in.take(stored_key.data(), key_size);
    if (stored_key != key) return false;
    if (!in.take_word(arrays_stored) || arrays_stored != count) return false;
    std::vector<std::vector<float>> got(count);
    for (auto& a : got) {
        uint32_t n = 0;
        // Dividing the bytes left avoids an overflow in n * sizeof(float). With 10 bytes left, two
        // samples fit, so n = 3 is refused.
        if (!in.take_word(n) || n > MOST_SAMPLES || in.left() / sizeof(float) < n) return false;
        a.resize(n);
        in.take(a.data(), n * sizeof(float));
        for (const float x : a)
            if (!std::isfinite(x)) return false;
    }
    if (in.left() != 0) return false;
    // The caller's arrays change only here, once everything has passed; after a failure they are
    // as they were.
    arrays = std::move(got);
    return true;
}

bool read_cached_arrays(const std::string& dir, const std::string& key, size_t count,
                        std::vector<std::vector<float>>& arrays) {
    // An empty `dir` is what user_cache_dir() gives when it finds no place; going on would look in
    // the root directory.
    if (dir.empty()) return false;
    std::string data;
    return read_small_file(path_for(dir, key), data) &&
           parse_cached_arrays(std::move(data), key, count, arrays);
}

std::string cached_arrays_bytes(const std::string& key,
                                const std::vector<const std::vector<float>*>& arrays) {
    std::string data;
    put_bytes(data, MAGIC, sizeof MAGIC);
    put_word(data, ORDER_MARK);
    put_word(data, uint32_t(key.size()));
    put_bytes(data, key.data(), key.size());
    put_word(data, uint32_t(arrays.size()));
    for (const std::vector<float>* a : arrays) {
        // parse_cached_arrays() would refuse such a length, so the file is not made at all.
        if (a->size() > MOST_SAMPLES) return "";
        put_word(data, uint32_t(a->size()));
        put_bytes(data, a->data(), a->size() * sizeof(float));
    }
    const uint64_t sum = cache_checksum(data.data(), data.size());
    put_bytes(data, &sum, sizeof sum);
    return data;
}

bool write_cached_arrays(const std::string& dir, const std::string& key,
                         const std::vector<const std::vector<float>*>& arrays) {
    if (dir.empty() || !make_dirs(dir)) return false;
    const std::string data = cached_arrays_bytes(key, arrays);
    if (data.empty()) return false;

    const std::string path = path_for(dir, key);
    // The temporary file is in the same directory because rename() replaces a file in one step
    // only within one file system. The process number keeps two runs writing the same key apart.
    const std::string temporary = path + ".tmp." + std::to_string(::getpid());
    // O_EXCL makes the open fail if the temporary name is already there, rather than write into
    // that file.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    bool ok = write_all(fd, data);
    // close() comes first in the expression so that it runs even after a failed write; it can also
    // report a write error of its own.
    ok = ::close(fd) == 0 && ok;
    if (ok) ok = std::rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok) ::unlink(temporary.c_str());
    return ok;
}

}  // namespace host
