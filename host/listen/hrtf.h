// Measured head-related impulse responses from a SOFA file, read with libmysofa: for a source on the
// horizontal plane, the impulse response to each ear at a given rate. libmysofa does the resampling
// (to the rate asked for) and the interpolation between the measured directions; its loudness
// normalisation puts a source straight ahead at about unity gain. The file is read in a process of
// its own, and every value it gives is bounded (sofa_guard.h, sofa_reader.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/listen/sofa_reader.h"

namespace host {

class Hrtf {
  public:
    // What libmysofa's runtime ships: a measured dummy head (MIT's KEMAR on Debian).
    static constexpr const char* DEFAULT_PATH = SRND_DEFAULT_SOFA;

    Hrtf() = default;
    ~Hrtf();
    Hrtf(const Hrtf&) = delete;
    Hrtf& operator=(const Hrtf&) = delete;

    // Reads and checks the file: identify() then parse(). False, with a line naming the file and
    // the reason, when it cannot be read or is not a SOFA file within bounds.
    bool load(const std::string& path, std::string& error);
    // Loads the libraries the headphones need, opens the file, checks that it is a regular file of
    // at most SOFA_MOST_BYTES, and notes what identifies it; nothing is parsed yet (responses
    // prepared from it may be in a cache). The file stays open, so that what is read later is the
    // file identified, whatever becomes of its name.
    bool identify(const std::string& path, std::string& error);
    // Reads, parses and checks the identified file (once; again a no-op). False with the line
    // load() gives.
    bool parse(std::string& error) const;
    const std::string& path() const { return path_; }
    // The file's device, inode, size and modification time: another file, or this one changed, has
    // another identity.
    const std::string& identity() const { return identity_; }

    // The responses toward sources at `azimuths_deg` (0 ahead, positive to the listener's right),
    // at `rate_hz`; a file's own delays are folded in as leading zeros. False with the reason if
    // the file cannot be read (parse()'s line) or libmysofa cannot resample the set to that rate.
    bool responses(uint32_t rate_hz, const std::vector<double>& azimuths_deg, std::vector<EarResponses>& out,
                   std::string& error) const;

  private:
    void close();
    std::string path_;
    std::string identity_;
    int fd_ = -1;
    mutable bool checked_ = false;  // parse() or responses() found the file good
};

}  // namespace host
