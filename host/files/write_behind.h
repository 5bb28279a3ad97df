// A file's writes made on a thread of its own, in the order they were asked for: data appended at
// the file's position from a few buffers that the caller fills in turn (it fills one while the
// thread writes the others, and waits only when all are being written), a few bytes rewritten at an
// offset (a header), and the start of the writeback of a range to the disk (sync_file_range). The
// first failure is kept with its errno, and nothing asked after it is done. So the caller's thread
// spends no time in the kernel's file writing, and memory stays at the buffers'.
#pragma once

#include <sys/types.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <memory>
#include <thread>

#include "host/files/hand_off.h"

namespace host {

class WriteBehind {
  public:
    static constexpr size_t MAX_REWRITE_BYTES = 64;

    // Writes to `fd`, which stays the caller's (it is not closed here).
    WriteBehind(int fd, size_t buffer_bytes, size_t buffers);
    ~WriteBehind();  // what was asked is done first
    WriteBehind(const WriteBehind&) = delete;
    WriteBehind& operator=(const WriteBehind&) = delete;

    // The buffer to fill next, of buffer_bytes(); waits while it is still being written.
    unsigned char* buffer();
    size_t buffer_bytes() const { return buffer_bytes_; }
    // The first `bytes` of buffer() appended to the file; the next buffer() is another one.
    void append(size_t bytes);
    // `bytes` (at most MAX_REWRITE_BYTES) written at `offset`, the file's position left as it is.
    void rewrite(off_t offset, const void* data, size_t bytes);
    // The writeback of `bytes` from `offset` started (a failure there changes nothing written).
    void start_writeback(off_t offset, off_t bytes);

    // The errno of the first failure so far, 0 when none.
    int error();
    // Waits until everything asked is done; the errno of the first failure, 0 when none.
    int drain();

  private:
    struct Job {
        enum Kind { Append, Rewrite, Writeback } kind;
        size_t bytes;
        off_t offset;
        std::array<unsigned char, MAX_REWRITE_BYTES> data;  // Rewrite
    };
    void ask(const Job& job);
    void work();
    int run(const Job& job, const unsigned char* appended);

    static constexpr size_t JOBS = 8;

    const int fd_;
    const size_t buffer_bytes_;
    // The buffers the caller fills in turn, and the jobs in the order asked; an Append takes the
    // next buffer handed over (host/files/hand_off.h).
    HandOffRing<std::unique_ptr<unsigned char[]>> buffers_;
    HandOffRing<Job> jobs_;
    std::atomic<int> error_ = 0;
    std::thread thread_;
};

}  // namespace host
