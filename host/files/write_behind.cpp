#include "host/files/write_behind.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace host {

namespace {

// All of `bytes` at the file's position; 0, or the errno of the failure.
int write_all(int fd, const unsigned char* p, size_t bytes) {
    while (bytes > 0) {
        const ssize_t n = ::write(fd, p, bytes);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        // A write of nothing sets no errno, and retrying it could loop forever.
        if (n == 0) return ENOSPC;
        p += n;
        bytes -= size_t(n);
    }
    return 0;
}

}  // namespace

WriteBehind::WriteBehind(int fd, size_t buffer_bytes, size_t buffers)
    : fd_(fd), buffer_bytes_(buffer_bytes), buffers_(buffers), jobs_(JOBS) {
    for (std::unique_ptr<unsigned char[]>& b : buffers_.slots())
        b = std::make_unique_for_overwrite<unsigned char[]>(buffer_bytes_);
    thread_ = std::thread([this] { work(); });
}

WriteBehind::~WriteBehind() {
    jobs_.close();
    thread_.join();
}

unsigned char* WriteBehind::buffer() {
    return buffers_.fill().get();
}

void WriteBehind::append(size_t bytes) {
    buffers_.fill();  // (only waits for a caller that wrote without asking for the buffer)
    buffers_.hand_over();
    Job job{};
    job.kind = Job::Append;
    job.bytes = std::min(bytes, buffer_bytes_);
    ask(job);
}

void WriteBehind::rewrite(off_t offset, const void* data, size_t bytes) {
    Job job{};
    job.kind = Job::Rewrite;
    job.offset = offset;
    job.bytes = std::min(bytes, MAX_REWRITE_BYTES);
    // Copied into the job, so the caller may reuse its memory on return.
    std::memcpy(job.data.data(), data, job.bytes);
    ask(job);
}

void WriteBehind::start_writeback(off_t offset, off_t bytes) {
    Job job{};
    job.kind = Job::Writeback;
    job.offset = offset;
    job.bytes = size_t(bytes);
    ask(job);
}

void WriteBehind::ask(const Job& job) {
    jobs_.fill() = job;
    jobs_.hand_over();
}

int WriteBehind::error() {
    return error_;
}

int WriteBehind::drain() {
    jobs_.wait_until_all_given_back();
    return error_;
}

void WriteBehind::work() {
    while (const Job* job = jobs_.take()) {
        // An append's buffer was handed over before its job was asked, so it is there; it is given
        // back even when an earlier failure means it is not written.
        const auto* buffer = job->kind == Job::Append ? buffers_.take() : nullptr;
        if (!error_)
            if (const int error = run(*job, buffer ? buffer->get() : nullptr)) error_ = error;
        if (buffer) buffers_.give_back();
        jobs_.give_back();
    }
}

int WriteBehind::run(const Job& job, const unsigned char* appended) {
    switch (job.kind) {
        case Job::Append:
            return write_all(fd_, appended, job.bytes);
        case Job::Rewrite: {
            const ssize_t n = ::pwrite(fd_, job.data.data(), job.bytes, job.offset);
            if (n == ssize_t(job.bytes)) return 0;
            return n < 0 ? errno : ENOSPC;
        }
        case Job::Writeback:
#ifdef __linux__
            ::sync_file_range(fd_, off64_t(job.offset), off64_t(job.bytes), SYNC_FILE_RANGE_WRITE);
#endif
            return 0;
    }
    return 0;
}

}  // namespace host
