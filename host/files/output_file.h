// An output file written beside its final name and put in place only when it is complete, so that
// a refused or failed run leaves an existing file as it was. The temporary file is NAME.partial-
// XXXXXX.EXT in the same folder (the same file system, so the rename is atomic); a run that is
// killed leaves it there, holding what was written so far, but one that ends through exit()
// anywhere removes it on the way out. A path that names something other than
// a regular file (a device such as /dev/null or /dev/stdout, a FIFO) is written directly, as there
// is nothing to replace; a symbolic link is followed, and the file it points to is replaced.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <string>

namespace host {

// Drops what the page cache holds of the file at `path`, leaving the file as it is (its pages are
// on the disk, or are sent there first). Freeing the cached pages of a large file takes a while:
// done on a thread with time to spare before the file is replaced, it spares the rename that
// replaces it from freeing them at the end of the run. Nothing happens when it cannot be opened.
void drop_from_cache(const std::string& path);

class OutputFile {
  public:
    OutputFile() = default;
    ~OutputFile() { discard(); }
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Creates the temporary file (or opens the device). False with the reason (strerror) in `why`.
    bool open(const std::string& path, std::string& why);
    bool is_open() const { return fd_ >= 0; }
    const std::string& path() const { return path_; }
    const std::string& temp_path() const { return temp_path_; }  // empty when written directly
    // The file that commit() will replace; empty when there is none (written directly, or nothing
    // of that name yet).
    const std::string& replaces() const { return replaces_; }
    int fd() const { return fd_; }
    // A buffered stream over the file, made on first use; closed by commit() or discard(). The
    // first write that fails is remembered with its reason.
    std::FILE* stream();

    // Flushes and closes the file, not yet in place. False with the reason in `why` when anything
    // written to the stream or the descriptor failed; the temporary file is then removed.
    bool finish(std::string& why);
    // Finishes the file if need be and puts it in place; false with the reason in `why`.
    bool commit(std::string& why);
    // Removes the temporary file (nothing is put in place).
    void discard();

  private:
    static ssize_t write_stream(void* self, const char* data, size_t size);
    bool close_all(std::string& why);
    std::string path_;        // as given
    std::string final_path_;  // what is replaced: the file a link points to
    std::string temp_path_;
    std::string replaces_;
    int fd_ = -1;
    std::FILE* stream_ = nullptr;
    int write_error_ = 0;  // errno of the stream's first failed write
    bool finished_ = false;
};

}  // namespace host
