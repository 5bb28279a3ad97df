// The demo's raw sample file: a 32-byte header that the demo skips, then unsigned 8-bit mono
// samples, 0x80 being silence. The demo plays the first DEMO_SAMPLES of them over and over.
//
// Our tools fill the header with one line of text saying what follows, for a person who looks:
//   "srnd raw u8 mono 11025 Hz" padded with spaces to 29 bytes, then CR, LF and ^Z (0x1A)
// (so that DOS's TYPE shows the line and stops). The demo does not read it: its rate comes from -R.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace host {

constexpr size_t RAW_HEADER_BYTES = 32;
constexpr size_t DEMO_SAMPLES = 16384;
constexpr uint32_t DEMO_RATE_HZ = 11025;

std::array<uint8_t, RAW_HEADER_BYTES> raw_header(uint32_t rate_hz);

// A sample of full scale 1.0 as a byte: 128 + round(x * 127), so that +-1.0 gives 255 and 1 and the
// scale is symmetric about 0x80; what lies beyond full scale is clipped.
uint8_t raw_byte(float x);

// Writes the header and `samples` as bytes, through a temporary file put in place when complete
// (host/files/output_file.h). False with a message naming the path when it fails; an existing
// file is then left as it was.
bool write_raw_file(const std::string& path, uint32_t rate_hz, const std::vector<float>& samples,
                    std::string& error);

}  // namespace host
