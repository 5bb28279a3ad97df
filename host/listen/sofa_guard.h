// The SOFA reader (sofa_reader.h) run as a process of its own, so that a file that crashes
// libmysofa, loops it or makes it take all memory ends that process and not the run: its reply is
// read back with bounds, and whatever it hands back is checked again here (sizes, finite samples,
// each response's energy) before it is used.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/listen/sofa_reader.h"

namespace host {

// The most a response may hold after the reader (taps at the rate asked for, with its delay and
// the margin of the resampler), and the most energy (sum of squares) one may carry: libmysofa
// scales a set so that straight ahead is about a unit impulse, and an ear turned toward a source
// hears some 10 dB more; 30 dB more is a set whose front is almost silent, or no measurement.
constexpr size_t SOFA_MOST_RESPONSE_SAMPLES = size_t(1) << 18;
constexpr double SOFA_MOST_RESPONSE_ENERGY = 1000;

// The program run as the reader: srnd names itself (this_program()), and takes the reader's part
// when started under SOFA_READER_NAME; programs that are not srnd (the tests, the benchmarks) name
// the built srnd. Until one is named, no SOFA file is read.
void set_sofa_reader_program(const std::string& path);
// The file of the program running.
std::string this_program();

// Whether argv[0] asks this process to be the reader (srnd's main then runs sofa_reader_main).
bool is_sofa_reader(const char* argv0);

// Runs the reader on the file open at `fd` (read from its start; the descriptor is left open) and
// takes its reply: as read_sofa(), but nothing the file does can harm this process. False with the
// reason in words in `why` (a crash of the reader says that the file is damaged).
bool guarded_read_sofa(int fd, uint32_t rate_hz, const std::vector<double>& azimuths_deg,
                       std::vector<EarResponses>& out, std::string& why);

// The checks made on the reader's responses: `count` responses, each within the bounds above,
// finite, and not all of them silent. "" when they hold, else what is wrong.
std::string check_responses(const std::vector<EarResponses>& responses, size_t count);

}  // namespace host
