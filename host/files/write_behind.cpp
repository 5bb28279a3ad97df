#include "host/files/write_behind.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "host/files/hand_off.h"

namespace host {

namespace {

// All of `bytes` at the file's position; 0, or the errno of the failure.
int write_all(int fd, const unsigned char* p, size_t bytes) {
    while (bytes > 0) {
        const ssize_t n = ::write(fd, p, bytes);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return ENOSPC;
        p += n;
        bytes -= size_t(n);
    }
    return 0;
}

}  // namespace

WriteBehind::WriteBehind(int fd, size_t buffer_bytes, size_t buffers) : fd_(fd), buffer_bytes_(buffer_bytes) {
    for (size_t i = 0; i < std::max<size_t>(buffers, 1); ++i)
        buffers_.push_back(std::make_unique_for_overwrite<unsigned char[]>(buffer_bytes_));
    thread_ = std::thread([this] { work(); });
}

WriteBehind::~WriteBehind() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

unsigned char* WriteBehind::buffer() {
    wait_for_hand_off(mutex_, changed_, [this] { return appends_asked_ - appends_done_ < buffers_.size(); });
    return buffers_[appends_asked_ % buffers_.size()].get();
}

void WriteBehind::append(size_t bytes) {
    Job job{};
    job.kind = Job::Append;
    job.buffer = appends_asked_ % buffers_.size();
    job.bytes = std::min(bytes, buffer_bytes_);
    ask(job);
}

void WriteBehind::rewrite(off_t offset, const void* data, size_t bytes) {
    Job job{};
    job.kind = Job::Rewrite;
    job.offset = offset;
    job.bytes = std::min(bytes, MAX_REWRITE_BYTES);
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
    wait_for_hand_off(mutex_, changed_, [this] { return asked_ - done_ < JOBS; });
    {
        std::lock_guard lock(mutex_);
        jobs_[asked_ % JOBS] = job;
        ++asked_;
        if (job.kind == Job::Append) ++appends_asked_;
    }
    changed_.notify_all();
}

int WriteBehind::error() {
    return error_;
}

int WriteBehind::drain() {
    wait_for_hand_off(mutex_, changed_, [this] { return done_ == asked_; });
    return error_;
}

void WriteBehind::work() {
    for (;;) {
        wait_for_hand_off(mutex_, changed_, [this] { return done_ < asked_ || stopping_; });
        if (done_ == asked_) return;  // stopping, and everything done
        // The job's slot is not reused before done_ moves past it.
        const Job& job = jobs_[done_ % JOBS];
        const int error = error_ ? 0 : run(job);
        {
            std::lock_guard lock(mutex_);
            if (error && !error_) error_ = error;
            if (job.kind == Job::Append) ++appends_done_;
            ++done_;
        }
        changed_.notify_all();
    }
}

int WriteBehind::run(const Job& job) {
    switch (job.kind) {
        case Job::Append:
            return write_all(fd_, buffers_[job.buffer].get(), job.bytes);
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
