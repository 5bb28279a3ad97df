// Native-order binary data laid out by hand (the response cache's files, the SOFA reader's reply):
// appended to a string, written whole, and read back with every length checked against what is left.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace host {

inline void put_bytes(std::string& out, const void* data, size_t n) {
    if (n > 0) out.append(static_cast<const char*>(data), n);  // an empty array's data() may be null
}

inline void put_word(std::string& out, uint32_t word) {
    put_bytes(out, &word, sizeof word);
}

// Writes all of `bytes` to `fd`; false on the first failure.
inline bool write_all(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

// Reads what lies at `at()`, moving on; false when the data ends first.
class ByteReader {
  public:
    explicit ByteReader(const std::string& data) : data_(data) {}
    bool take(void* out, size_t n) {
        if (n > data_.size() - at_) return false;
        if (n > 0) std::memcpy(out, data_.data() + at_, n);
        at_ += n;
        return true;
    }
    bool take_word(uint32_t& word) { return take(&word, sizeof word); }
    size_t at() const { return at_; }
    size_t left() const { return data_.size() - at_; }

  private:
    const std::string& data_;
    size_t at_ = 0;
};

}  // namespace host
