// Measured head-related impulse responses from a SOFA file, read with libmysofa: for a source on the
// horizontal plane, the impulse response to each ear at a given rate. libmysofa does the resampling
// (to the rate asked for) and the interpolation between the measured directions; its loudness
// normalisation puts a source straight ahead at about unity gain.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct MYSOFA_HRTF;

namespace host {

struct EarResponses {
    std::vector<float> left, right;
};

class Hrtf {
  public:
    // What libmysofa's runtime ships: a measured dummy head (MIT's KEMAR on Debian).
    static constexpr const char* DEFAULT_PATH = SRND_DEFAULT_SOFA;

    // Reads and checks the file: identify() then parse(). False, with a line naming the file and
    // the reason, when it cannot be read or is not a SOFA file libmysofa takes.
    bool load(const std::string& path, std::string& error);
    // Loads the libraries the headphones need, checks that the file is a regular file that can be
    // opened, and notes what identifies it; nothing is parsed yet (responses prepared from it may be
    // in a cache).
    bool identify(const std::string& path, std::string& error);
    // Reads and parses the identified file (once; again a no-op). False with the line load() gives.
    bool parse(std::string& error) const;
    const std::string& path() const { return path_; }
    // The file's device, inode, size and modification time: another file, or this one changed, has
    // another identity.
    const std::string& identity() const { return identity_; }

    // The responses toward sources at `azimuths_deg` (0 ahead, positive to the listener's right),
    // at `rate_hz`; a file's own delays are folded in as leading zeros. False with the reason if
    // the file cannot be parsed (parse()'s line) or libmysofa cannot resample the set to that rate.
    bool responses(uint32_t rate_hz, const std::vector<double>& azimuths_deg, std::vector<EarResponses>& out,
                   std::string& error) const;

  private:
    std::string path_;
    std::string identity_;
    mutable std::string data_;  // the file, kept so that another rate needs no second read
    struct Free {
        void operator()(MYSOFA_HRTF* set) const;
    };
    // The set as parse() made it, taken by the first responses() (parsing is a fifth of the cost).
    mutable std::unique_ptr<MYSOFA_HRTF, Free> parsed_;
    mutable bool read_ = false;  // data_ holds the file, and it parsed
};

}  // namespace host
