#include "host/audio/wav_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "host/dsp/float4.h"

namespace host {

namespace {

// Rounds half away from zero, as lround does, and clips. All in float and exact: a float times
// 32768 is exact, so are the clipped value's whole part and what is left of it, and twice what is
// left truncates to the -1, 0 or 1 that the rounding adds. Below range (and NaN) is the most
// negative sample.
Int4 rounded_pcm(Float4 x) {
    const Float4 lowest = Float4{} - 32768.0f, highest = Float4{} + 32767.0f;
    Float4 v = x * 32768.0f;
    v = v > lowest ? v : lowest;
    v = v < highest ? v : highest;
    const Int4 whole = __builtin_convertvector(v, Int4);
    return whole + __builtin_convertvector((v - __builtin_convertvector(whole, Float4)) * 2.0f, Int4);
}

// Eight samples at a time (the two halves' low 16 bits packed into one vector), the rest one by one.
void to_pcm16(const float* in, size_t count, int16_t* out) {
    using Short8 = int16_t __attribute__((vector_size(16)));
    size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const auto low = Short8(rounded_pcm(load_float4(in + i))),
                   high = Short8(rounded_pcm(load_float4(in + i + 4)));
        const Short8 samples = __builtin_shufflevector(low, high, 0, 2, 4, 6, 8, 10, 12, 14);
        std::memcpy(out + i, &samples, sizeof samples);
    }
    for (; i < count; ++i) out[i] = int16_t(rounded_pcm(Float4{} + in[i])[0]);
}

// `what "path": why`, built by appending (GCC 12 sees a false overlap in a chain of operator+).
std::string quoted_problem(const char* what, const std::string& path, const std::string& why) {
    std::string s = what;
    s.append(" \"").append(path).append("\": ").append(why);
    return s;
}

void put_le(unsigned char* at, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) at[i] = static_cast<unsigned char>(v >> (8 * i));
}

// The canonical 44-byte header of 16-bit PCM, lengths for `data_bytes` of frames (what libsndfile
// writes for these files, so a recording reads back the same everywhere); with a channel mask,
// WAVE_FORMAT_EXTENSIBLE's 68 bytes (the fmt chunk 40 bytes long, PCM as its sub-format). Returns
// the header's length.
size_t wav_header(unsigned char* h, unsigned channels, uint32_t rate_hz, uint32_t mask, uint32_t data_bytes) {
    const size_t size = mask ? WAV_EXTENSIBLE_HEADER_BYTES : WAV_HEADER_BYTES;
    std::memset(h, 0, size);
    std::copy_n("RIFF", 4, h);
    put_le(&h[4], uint32_t(data_bytes + size - 8), 4);
    std::copy_n("WAVEfmt ", 8, &h[8]);
    put_le(&h[16], mask ? 40 : 16, 4);     // the format chunk's size
    put_le(&h[20], mask ? 0xFFFE : 1, 2);  // integer PCM, or its extensible form
    put_le(&h[22], channels, 2);
    put_le(&h[24], rate_hz, 4);
    put_le(&h[28], rate_hz * channels * 2, 4);  // bytes a second
    put_le(&h[32], channels * 2, 2);            // bytes a frame
    put_le(&h[34], 16, 2);                      // bits a sample
    size_t at = 36;
    if (mask) {
        put_le(&h[36], 22, 2);  // what follows in the format chunk
        put_le(&h[38], 16, 2);  // valid bits
        put_le(&h[40], mask, 4);
        // KSDATAFORMAT_SUBTYPE_PCM, 00000001-0000-0010-8000-00AA00389B71.
        const unsigned char pcm[16] = {1, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
        std::memcpy(&h[44], pcm, sizeof pcm);
        at = 60;
    }
    std::copy_n("data", 4, &h[at]);
    put_le(&h[at + 4], data_bytes, 4);
    return size;
}

// All of `bytes` at the file's position, or false with errno set.
bool write_all(int fd, const void* data, size_t bytes) {
    const auto* p = static_cast<const unsigned char*>(data);
    while (bytes > 0) {
        const ssize_t n = ::write(fd, p, bytes);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        bytes -= size_t(n);
    }
    return true;
}

}  // namespace

WavWriter::~WavWriter() {
    end_file();
    output_.discard();
}

bool WavWriter::open(const std::string& path, unsigned channels, std::string& error, uint32_t channel_mask) {
    end_file();
    output_.discard();
    channels_ = channels;
    channel_mask_ = channel_mask;
    header_size_ = channel_mask ? WAV_EXTENSIBLE_HEADER_BYTES : WAV_HEADER_BYTES;
    rate_hz_ = 0;
    frames_written_ = 0;
    error_.clear();
    converter_.reset();
    held_ = 0;
    std::string why;
    if (!output_.open(path, why)) {
        error = quoted_problem("cannot write", path, why);
        return false;
    }
    // Whole frames in each write.
    buffer_size_ = std::max<size_t>(channels, BUFFER_BYTES / sizeof(int16_t) / channels * channels);
    own_buffer_ = std::make_unique_for_overwrite<int16_t[]>(buffer_size_);
    buffer_ = own_buffer_.get();
    return true;
}

// Two buffers of half the size, one filled while the other is written: the memory of one.
void WavWriter::write_behind() {
    if (behind_ || !output_.is_open()) return;
    buffer_size_ = std::max({size_t(channels_), held_, buffer_size_ / 2 / channels_ * channels_});
    behind_ = std::make_unique<WriteBehind>(output_.fd(), buffer_size_ * sizeof(int16_t), 2);
    std::memcpy(behind_->buffer(), buffer_, held_ * sizeof(int16_t));
    buffer_ = reinterpret_cast<int16_t*>(behind_->buffer());
    own_buffer_.reset();
}

// A failure of the writing thread becomes the writer's (the first one, as it is without it).
void WavWriter::take_behind_failure() {
    if (!behind_ || !error_.empty()) return;
    if (const int e = behind_->error()) fail(std::strerror(e));
}

bool WavWriter::start(uint32_t rate_hz) {
    rate_hz_ = rate_hz;
    data_bytes_ = 0;
    unsigned char header[WAV_EXTENSIBLE_HEADER_BYTES];
    const size_t size = wav_header(header, channels_, rate_hz_, channel_mask_, 0);
    if (!write_all(output_.fd(), header, size)) {
        fail(std::strerror(errno));
        return false;
    }
    started_ = true;
    // A FIFO or a terminal keeps the first header; a file has it brought up to date as it grows.
    seekable_ = ::lseek(output_.fd(), 0, SEEK_CUR) >= 0;
    last_write_ = std::chrono::steady_clock::now();
    header_bytes_ = 0;
    sent_bytes_ = 0;
    return true;
}

// The lengths in the header made those of what is written, the file's position left at its end.
bool WavWriter::update_header() {
    header_bytes_ = data_bytes_;
    last_header_ = std::chrono::steady_clock::now();
    if (!seekable_) return true;
    unsigned char header[WAV_EXTENSIBLE_HEADER_BYTES];
    const size_t size = wav_header(header, channels_, rate_hz_, channel_mask_, uint32_t(data_bytes_));
    if (behind_) {
        // In pieces the writing thread takes (the extensible header is longer than one).
        for (size_t at = 0; at < size; at += WriteBehind::MAX_REWRITE_BYTES)
            behind_->rewrite(off_t(at), header + at, std::min(size - at, WriteBehind::MAX_REWRITE_BYTES));
        return true;
    }
    return ::pwrite(output_.fd(), header, size, 0) == ssize_t(size);
}

void WavWriter::fail(const std::string& what) {
    if (error_.empty()) error_ = quoted_problem("writing", output_.path(), what);
}

void WavWriter::write(const int16_t* frames, size_t count, uint32_t rate_hz) {
    if (count == 0 || rate_hz == 0 || !error_.empty() || !output_.is_open()) return;
    if (!started_ && !start(rate_hz)) return;
    if (rate_hz == rate_hz_) {
        append(frames, count,
               [](const int16_t* from, size_t n, int16_t* to) { std::memcpy(to, from, n * sizeof *to); });
        return;
    }
    in_.resize(count * channels_);
    std::transform(frames, frames + count * channels_, in_.begin(),
                   [](int16_t s) { return float(s) / 32768.0f; });
    write(in_.data(), count, rate_hz);
}

void WavWriter::write(const float* frames, size_t count, uint32_t rate_hz) {
    if (count == 0 || rate_hz == 0 || !error_.empty() || !output_.is_open()) return;
    if (!started_ && !start(rate_hz)) return;
    if (rate_hz == rate_hz_) {
        append(frames, count, to_pcm16);
        return;
    }
    if (!converter_) converter_ = std::make_unique<CubicResampler>(channels_);
    converter_->set_rates(rate_hz, rate_hz_);
    out_.clear();
    converter_->process(frames, count, out_);
    append(out_.data(), out_.size() / channels_, to_pcm16);
}

// The frames into the buffer as the file stores them, each full buffer written; what is left is
// written once it has waited too long.
template <class Sample, class Convert>
void WavWriter::append(const Sample* frames, size_t count, Convert convert) {
    take_behind_failure();
    frames_written_ += count;
    for (size_t samples = count * channels_; samples > 0 && error_.empty();) {
        const size_t n = std::min(samples, buffer_size_ - held_);
        convert(frames, n, buffer_ + held_);
        frames += n, samples -= n, held_ += n;
        if (held_ == buffer_size_) write_held();
    }
    const auto now = std::chrono::steady_clock::now();
    if (held_ > 0 && now - last_write_ >= MAX_HOLD) write_held();
    // The header follows what is written once a second (and when it has yet to count anything): a
    // write of the header per buffer would be a tenth of the time a fast run spends writing.
    const bool header_behind =
        data_bytes_ != header_bytes_ && (header_bytes_ == 0 || now - last_header_ >= MAX_HOLD);
    if (header_behind && error_.empty() && !update_header()) fail(std::strerror(errno));
}

void WavWriter::write_held() {
    last_write_ = std::chrono::steady_clock::now();
    if (held_ == 0 || !started_) return;
    const size_t bytes = held_ * sizeof(int16_t);
    held_ = 0;
    take_behind_failure();  // one that came first is the one told
    // The header's lengths are 32 bits: a longer recording ends where they end, and says so.
    if (data_bytes_ + bytes > MAX_DATA_BYTES) {
        fail("longer than a WAV file can hold (4 GiB)");
        return;
    }
    // The samples as the file stores them, little-endian, as this host is.
    if (behind_) {
        behind_->append(bytes);
        buffer_ = reinterpret_cast<int16_t*>(behind_->buffer());
    } else if (!write_all(output_.fd(), buffer_, bytes)) {
        fail(std::strerror(errno));
        return;
    }
    data_bytes_ += bytes;
    start_writeback();
}

// The file is made durable before it replaces another (host/files/output_file.h); its pages are sent
// to the disk as they fill, a few at a time, so that this waits for the last few only and not for
// the whole recording at the end of a fast run. (Only a start: whether it fails or not changes
// nothing written.)
void WavWriter::start_writeback() {
#ifdef __linux__
    if (!seekable_ || data_bytes_ - sent_bytes_ < WRITEBACK_BYTES) return;
    if (behind_)
        behind_->start_writeback(off_t(header_size_ + sent_bytes_), off_t(data_bytes_ - sent_bytes_));
    else
        ::sync_file_range(output_.fd(), off64_t(header_size_ + sent_bytes_),
                          off64_t(data_bytes_ - sent_bytes_), SYNC_FILE_RANGE_WRITE);
    sent_bytes_ = data_bytes_;
#endif
}

// What is being written is written (or has failed) before the file is closed.
void WavWriter::end_file() {
    started_ = false;
    held_ = 0;
    if (!behind_) return;
    const int e = behind_->drain();
    if (e && error_.empty()) fail(std::strerror(e));
    behind_.reset();
    buffer_ = nullptr;  // nothing more is written to this file
}

bool WavWriter::finish(std::string& error) {
    if (!output_.is_open()) {
        error = error_.empty() ? quoted_problem("writing", output_.path(), "not open") : error_;
        return false;
    }
    if (!started_ && error_.empty()) start(DEFAULT_RATE_HZ);
    if (started_ && error_.empty()) {
        write_held();
        if (error_.empty() && !update_header()) fail(std::strerror(errno));
    }
    end_file();
    std::string why;
    if (error_.empty() && !output_.finish(why)) fail(why);
    if (!error_.empty()) {
        output_.discard();
        error = error_;
        return false;
    }
    return true;
}

bool WavWriter::put_in_place(std::string& error) {
    std::string why;
    if (output_.commit(why)) return true;
    error = quoted_problem("writing", output_.path(), why);
    return false;
}

}  // namespace host
