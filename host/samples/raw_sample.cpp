/*
 * Encodes float samples as unsigned bytes and writes them after a fixed-size text header. The file
 * goes through OutputFile, so the path gets its new content only at the commit.
 */
#include "host/samples/raw_sample.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "host/files/output_file.h"

namespace host {

std::array<uint8_t, RAW_HEADER_BYTES> raw_header(uint32_t rate_hz) {
    std::array<uint8_t, RAW_HEADER_BYTES> header;
    header.fill(' ');
    char text[RAW_HEADER_BYTES + 16];
    const int n = std::snprintf(text, sizeof text, "srnd raw u8 mono %u Hz", rate_hz);
    // The text may fill 29 bytes at most, leaving the last three for the end marks. At 11025 Hz it
    // takes 25, so four spaces follow; a ten-digit rate would be cut by one character.
    std::copy_n(text, std::min<size_t>(size_t(n), RAW_HEADER_BYTES - 3), header.begin());
    header[RAW_HEADER_BYTES - 3] = '\r';
    header[RAW_HEADER_BYTES - 2] = '\n';
    header[RAW_HEADER_BYTES - 1] = 0x1A;
    return header;
}

uint8_t raw_byte(float x) {
    if (!(x == x)) return 0x80;  // NaN is no sound
    // For example, 0.5 * 127 = 63.5 rounds away from zero to 64, giving 192. Byte 0 is never
    // produced.
    return uint8_t(128 + std::clamp(std::lround(double(x) * 127.0), -127L, 127L));
}

bool write_raw_file(const std::string& path, uint32_t rate_hz, const std::vector<float>& samples,
                    std::string& error) {
    // Beside the name until complete: a failure leaves what was there.
    OutputFile out;
    std::string why;
    if (!out.open(path, why)) {
        error = "cannot write \"" + path + "\": " + why;
        return false;
    }
    std::vector<uint8_t> bytes(samples.size());
    std::transform(samples.begin(), samples.end(), bytes.begin(), raw_byte);
    const auto header = raw_header(rate_hz);
    std::fwrite(header.data(), 1, header.size(), out.stream());
    std::fwrite(bytes.data(), 1, bytes.size(), out.stream());
    if (!out.commit(why)) {
        error = "writing \"" + path + "\": " + why;
        return false;
    }
    return true;
}

}  // namespace host
