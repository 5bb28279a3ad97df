// Small sound files made byte by byte, for the readers' tests and the fuzzers' seeds: a header can
// claim what its data does not hold.
#pragma once

#include <sndfile.h>

#include <cstdint>
#include <string>
#include <vector>

namespace test {

// A 16-bit PCM WAV of `samples` (interleaved); `data_bytes` overrides the data chunk's size.
inline std::string wav_bytes(uint32_t rate_hz, uint16_t channels, const std::vector<int16_t>& samples,
                             int64_t data_bytes = -1) {
    std::string b;
    auto u16 = [&b](uint32_t v) { b += char(v & 0xFF), b += char((v >> 8) & 0xFF); };
    auto u32 = [&u16](uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); };
    const auto size = uint32_t(samples.size() * 2);
    b += "RIFF";
    u32(36 + size);
    b += "WAVEfmt ";
    u32(16);
    u16(1);  // PCM
    u16(channels);
    u32(rate_hz);
    u32(rate_hz * channels * 2);
    u16(channels * 2u);
    u16(16);
    b += "data";
    u32(data_bytes >= 0 ? uint32_t(data_bytes) : size);
    for (int16_t s : samples) u16(uint16_t(s));
    return b;
}

// A FLAC file written by libsndfile at `path`, with the total length in its STREAMINFO replaced by
// `claimed_frames` (36 bits; 0 means "unknown"). Empty on failure.
inline std::string flac_with_claimed_length(const std::string& path, uint32_t rate_hz,
                                            const std::vector<int16_t>& mono, uint64_t claimed_frames) {
    SF_INFO info{};
    info.samplerate = int(rate_hz);
    info.channels = 1;
    info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!f) return "";
    sf_writef_short(f, mono.data(), sf_count_t(mono.size()));
    sf_close(f);
    std::FILE* in = std::fopen(path.c_str(), "rb");
    std::string bytes;
    for (int c; (c = std::fgetc(in)) != EOF;) bytes += char(c);
    std::fclose(in);
    if (bytes.size() < 42 || bytes.compare(0, 4, "fLaC") != 0) return "";
    // STREAMINFO follows "fLaC" and its 4-byte block header; the length is the low 36 bits of
    // its bytes 10-17.
    const size_t at = 8 + 13;
    bytes[at] = char((uint8_t(bytes[at]) & 0xF0) | ((claimed_frames >> 32) & 0x0F));
    for (int i = 0; i < 4; ++i) bytes[at + 1 + i] = char((claimed_frames >> (24 - 8 * i)) & 0xFF);
    std::FILE* out = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
    return bytes;
}

}  // namespace test
