// A SOFA file's reading with libmysofa, in a process of its own: the file's bytes are untrusted,
// and libmysofa can be made to crash, loop or take all memory by a damaged file, which must not
// take the run down with it. srnd runs itself under the name SOFA_READER_NAME (sofa_guard.h starts
// it); this is what that process does. Every value read is bounded before it is used: the rate,
// the sizes, the delays, the positions and the samples.
//
// The reader's command line: NAME RATE_HZ AZIMUTH_DEG...; the file on standard input; RATE_HZ 0
// only reads and checks it. Its reply on standard output: READER_MAGIC, then READER_OK and the
// responses (a count, then each as its length and samples), or READER_REFUSED and the reason in
// words (a length, then the bytes); native byte order (the two ends are one binary).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace host {

struct EarResponses {
    std::vector<float> left, right;
};

constexpr const char* SOFA_READER_NAME = "srnd-sofa-reader";

// The bounds a SOFA file is held to. Measured sets have a few hundred taps at 44.1-96 kHz, delays
// of a few milliseconds and some thousand directions; these leave room for any real one.
constexpr size_t SOFA_MOST_BYTES = size_t(256) << 20;
constexpr double SOFA_LOWEST_RATE_HZ = 8000;
constexpr double SOFA_HIGHEST_RATE_HZ = 768000;
constexpr unsigned SOFA_MOST_MEASUREMENTS = 100000;
constexpr unsigned SOFA_MOST_TAPS = 32768;            // a response as the file has it
constexpr unsigned SOFA_MOST_RESAMPLED_TAPS = 65536;  // and at the rate asked for
constexpr double SOFA_MOST_DELAY_S = 0.1;             // 34 m of sound's travel
constexpr double SOFA_MOST_MAGNITUDE = 1e6;           // of any sample or coordinate

// The reader's processor time: this many seconds, and one more for each MiB of the file.
constexpr unsigned SOFA_READER_LEAST_CPU_S = 5;

constexpr uint32_t READER_MAGIC = 0x534f4641;  // "SOFA"
constexpr uint32_t READER_OK = 1, READER_REFUSED = 2;

// In this process: parses `data`, checks it, and (rate_hz > 0) makes the responses toward sources
// at `azimuths_deg` (0 ahead, positive to the listener's right) at rate_hz, the file's delays
// folded in as leading zeros. False with the reason in words in `why`.
bool read_sofa(const std::string& data, uint32_t rate_hz, const std::vector<double>& azimuths_deg,
               std::vector<EarResponses>& out, std::string& why);

// The reader process's main (argv[0] is SOFA_READER_NAME); 0 once it has replied.
int sofa_reader_main(int argc, char** argv);

}  // namespace host
