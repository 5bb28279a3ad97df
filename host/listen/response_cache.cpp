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

namespace host {

namespace {

// The layout: MAGIC, a word that tells the byte order, the key's length and bytes, the number of
// arrays, each as its length and samples, and a checksum of all of it.
constexpr char MAGIC[16] = {'s', 'r', 'n', 'd', ' ', 'r', 'e', 's', 'p', 'o', 'n', 's', 'e', 's', ' ', '1'};
constexpr uint32_t ORDER_MARK = 0x01020304;
constexpr size_t MOST_BYTES = size_t(16) << 20;  // far more than any set of responses
constexpr uint32_t MOST_SAMPLES = 1u << 20;

uint64_t fnv1a(const void* data, size_t n, uint64_t h = 14695981039346656037ull) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

std::string path_for(const std::string& dir, const std::string& key) {
    char name[40];
    std::snprintf(name, sizeof name, "responses-%016llx.bin",
                  static_cast<unsigned long long>(fnv1a(key.data(), key.size())));
    return dir + "/" + name;
}

void put(std::string& out, const void* data, size_t n) {
    if (n > 0) out.append(static_cast<const char*>(data), n);
}

// Reads what lies at `at`, moving on; false when the data ends first.
class Reader {
  public:
    explicit Reader(const std::string& data) : data_(data) {}
    bool take(void* out, size_t n) {
        if (n > data_.size() - at_) return false;
        if (n > 0) std::memcpy(out, data_.data() + at_, n);  // an empty array's data() may be null
        at_ += n;
        return true;
    }
    size_t at() const { return at_; }
    size_t left() const { return data_.size() - at_; }

  private:
    const std::string& data_;
    size_t at_ = 0;
};

bool read_small_file(const std::string& path, std::string& out) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && size_t(st.st_size) <= MOST_BYTES;
    if (ok) {
        out.resize(size_t(st.st_size));
        size_t got = 0;
        while (ok && got < out.size()) {
            const ssize_t n = ::read(fd, out.data() + got, out.size() - got);
            if (n < 0 && errno == EINTR) continue;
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
    for (size_t at = 1; at <= dir.size(); ++at) {
        if (at < dir.size() && dir[at] != '/') continue;
        const std::string part = dir.substr(0, at);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    struct stat st {};
    return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::string user_cache_dir() {
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    if (xdg && xdg[0] == '/') return std::string(xdg) + "/srnd";
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return std::string(home) + "/.cache/srnd";
    return "";
}

bool read_cached_arrays(const std::string& dir, const std::string& key, size_t count,
                        std::vector<std::vector<float>>& arrays) {
    if (dir.empty()) return false;
    std::string data;
    if (!read_small_file(path_for(dir, key), data)) return false;
    if (data.size() < sizeof(uint64_t)) return false;
    const size_t body = data.size() - sizeof(uint64_t);
    uint64_t sum = 0;
    std::memcpy(&sum, data.data() + body, sizeof sum);
    if (sum != fnv1a(data.data(), body)) return false;
    data.resize(body);

    Reader in(data);
    char magic[sizeof MAGIC];
    uint32_t order = 0, key_size = 0, arrays_stored = 0;
    if (!in.take(magic, sizeof magic) || std::memcmp(magic, MAGIC, sizeof MAGIC) != 0) return false;
    if (!in.take(&order, sizeof order) || order != ORDER_MARK) return false;
    if (!in.take(&key_size, sizeof key_size) || key_size != key.size() || in.left() < key_size) return false;
    std::string stored_key(key_size, '\0');
    in.take(stored_key.data(), key_size);
    if (stored_key != key) return false;
    if (!in.take(&arrays_stored, sizeof arrays_stored) || arrays_stored != count) return false;
    std::vector<std::vector<float>> got(count);
    for (auto& a : got) {
        uint32_t n = 0;
        if (!in.take(&n, sizeof n) || n > MOST_SAMPLES || in.left() / sizeof(float) < n) return false;
        a.resize(n);
        in.take(a.data(), n * sizeof(float));
        for (const float x : a)
            if (!std::isfinite(x)) return false;
    }
    if (in.left() != 0) return false;
    arrays = std::move(got);
    return true;
}

bool write_cached_arrays(const std::string& dir, const std::string& key,
                         const std::vector<const std::vector<float>*>& arrays) {
    if (dir.empty() || !make_dirs(dir)) return false;
    std::string data;
    put(data, MAGIC, sizeof MAGIC);
    put(data, &ORDER_MARK, sizeof ORDER_MARK);
    const auto key_size = uint32_t(key.size());
    put(data, &key_size, sizeof key_size);
    put(data, key.data(), key.size());
    const auto count = uint32_t(arrays.size());
    put(data, &count, sizeof count);
    for (const std::vector<float>* a : arrays) {
        if (a->size() > MOST_SAMPLES) return false;
        const auto n = uint32_t(a->size());
        put(data, &n, sizeof n);
        put(data, a->data(), a->size() * sizeof(float));
    }
    const uint64_t sum = fnv1a(data.data(), data.size());
    put(data, &sum, sizeof sum);

    const std::string path = path_for(dir, key);
    const std::string temporary = path + ".tmp." + std::to_string(::getpid());
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    size_t done = 0;
    bool ok = true;
    while (ok && done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
            ok = false;
        else
            done += size_t(n);
    }
    ok = ::close(fd) == 0 && ok;
    if (ok) ok = std::rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok) ::unlink(temporary.c_str());
    return ok;
}

}  // namespace host
