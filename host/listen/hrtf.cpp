/*
 * Opens a file of head-related responses and keeps its descriptor, through which a guarded reader
 * later checks it or yields responses for a rate and a list of directions. identify() must succeed
 * before parse() or responses(); otherwise both fail with "not identified". The first successful
 * read sets checked_, which spares parse() another read and changes how responses() words a
 * failure.
 */
#include "host/listen/hrtf.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/files/input_file.h"
#include "host/listen/sofa_guard.h"
#include "lazy/fftw_library.h"
#include "lazy/mysofa_library.h"

namespace host {

namespace {
std::string cannot_read(const std::string& path) {
    return "cannot read the head-related impulse responses \"" + path + "\": ";
}
}  // namespace

Hrtf::~Hrtf() {
    close();
}

void Hrtf::close() {
    if (fd_ >= 0) ::close(fd_);
    // -1 marks no open file, so a repeated close() does nothing.
    fd_ = -1;
}

bool Hrtf::load(const std::string& path, std::string& error) {
    return identify(path, error) && parse(error);
}

bool Hrtf::identify(const std::string& path, std::string& error) {
    const std::string what = cannot_read(path);
    // The old file is dropped first, so a failed call leaves nothing identified rather than the
    // previous file.
    close();
    path_.clear();
    identity_.clear();
    checked_ = false;
    // Both libraries the headphones need, so that a missing one is said before the run, not in it
    // (and whether or not the responses come from a cache).
    std::string why;
    if (!load_mysofa(why) || !load_fftw(why)) {
        error = what + why;
        return false;
    }
    const int fd = open_regular_file(path, why);
    struct stat st {};
    // Size and identity are taken from the descriptor that is read later, so a path replaced
    // meanwhile cannot mix two files.
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        error = what + (fd < 0 ? why : std::strerror(errno));
        if (fd >= 0) ::close(fd);
        return false;
    }
    if (size_t(st.st_size) > SOFA_MOST_BYTES) {
        error = what + "larger than " + size_text(SOFA_MOST_BYTES);
        ::close(fd);
        return false;
    }
    fd_ = fd;
    path_ = path;
    // A replaced or rewritten file normally differs in one of these, so BinauralRenderer's cache
    // key stops matching.
    identity_ = std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + ":" +
                std::to_string(st.st_size) + ":" + std::to_string(st.st_mtim.tv_sec) + "." +
                std::to_string(st.st_mtim.tv_nsec);
    return true;
}

bool Hrtf::parse(std::string& error) const {
    if (checked_) return true;
    std::vector<EarResponses> none;
    std::string why;
    if (fd_ < 0) why = "not identified";
    // Rate 0 and no directions: only success or failure matters here, and `none` is discarded.
    if (fd_ < 0 || !guarded_read_sofa(fd_, 0, {}, none, why)) {
        error = cannot_read(path_) + why;
        return false;
    }
    checked_ = true;
    return true;
}

bool Hrtf::responses(uint32_t rate_hz, const std::vector<double>& azimuths_deg,
                     std::vector<EarResponses>& out, std::string& error) const {
    std::string why;
    if (fd_ < 0) why = "not identified";
    if (fd_ < 0 || !guarded_read_sofa(fd_, rate_hz, azimuths_deg, out, why)) {
        // A file found good before fails only at this rate.
        error = checked_ ? "cannot use the head-related impulse responses \"" + path_ + "\" at " +
                               std::to_string(rate_hz) + " Hz: " + why
                         : cannot_read(path_) + why;
        return false;
    }
    checked_ = true;
    return true;
}

}  // namespace host
