// A WAV file of 16-bit PCM frames with any number of channels: the canonical 44-byte header and
// the frames, written here (the format is that small; libsndfile with its codecs would be a
// sixth of the run's memory). Given a channel mask (the speakers the channels are for, in the
// order of the mask's bits), the header is WAVE_FORMAT_EXTENSIBLE's 68 bytes instead, so that
// players place each channel of a 4.0 or 5.1 file on its speaker.
//
// The file is created by open(), before anything runs, so that a path that cannot be written is
// found at once. It is written as NAME.partial-XXXXXX.wav beside NAME and renamed into place by
// close() (host/files/output_file.h): a recording that fails, or is never closed, leaves an existing
// file as it was. Frames are gathered into writes of BUFFER_BYTES (whole frames), and written at least
// once a second of wall time even when they come slowly, with the header brought up to date once a
// second too: a run that is killed leaves a temporary file that plays up to its last second.
//
// write_behind() moves the writing to the file onto a thread of the writer's own
// (host/files/write_behind.h), the buffer being filled while the last is written: the same bytes in
// the same order, and the same first failure, reported on a later write() or by finish().
//
// The header's rate is that of the first frames (whole Hz). Should the rate change later, the file
// keeps its first rate and later frames are converted to it (cubic interpolation), so the
// recording keeps the time and the pitch of what was played. A file that never gets a frame is
// closed as an empty WAV at DEFAULT_RATE_HZ.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/dsp/cubic_resampler.h"
#include "host/files/output_file.h"
#include "host/files/write_behind.h"

namespace host {

constexpr size_t WAV_HEADER_BYTES = 44;
constexpr size_t WAV_EXTENSIBLE_HEADER_BYTES = 68;

// Channel masks of WAVE_FORMAT_EXTENSIBLE for SDL's 4- and 6-channel orders: FL FR BL BR, and FL FR
// FC LFE and the two surround channels, which SDL's PulseAudio backend plays on the rear pair
// (tests/host/audio/pulse_device_test.cpp), as the mask says.
constexpr uint32_t WAV_MASK_QUAD = 0x33;
constexpr uint32_t WAV_MASK_5_1 = 0x3F;

class WavWriter {
  public:
    static constexpr uint32_t DEFAULT_RATE_HZ = 11025;
    static constexpr size_t BUFFER_BYTES = 256 * 1024;
    static constexpr std::chrono::milliseconds MAX_HOLD{1000};
    // What the header's 32-bit lengths can count.
    static constexpr uint64_t MAX_DATA_BYTES = 0xFFFFFFFFull - WAV_EXTENSIBLE_HEADER_BYTES;

    WavWriter() = default;
    ~WavWriter();  // without close(): nothing is put in place
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    // Creates the temporary file. False, with a message naming the path and the reason, when it
    // cannot be written. A `channel_mask` (WAV_MASK_...) makes the file WAVE_FORMAT_EXTENSIBLE.
    bool open(const std::string& path, unsigned channels, std::string& error, uint32_t channel_mask = 0);
    const std::string& path() const { return output_.path(); }
    const std::string& temp_path() const { return output_.temp_path(); }
    const std::string& replaces() const { return output_.replaces(); }
    unsigned channels() const { return channels_; }
    uint32_t rate_hz() const { return rate_hz_; }                // 0 until the first frames
    uint64_t frames_written() const { return frames_written_; }  // taken, counting those held back
    bool failed() const { return !error_.empty(); }

    // From now until finish(), the file's writes are made on a thread of their own (after open()).
    void write_behind();

    // Interleaved frames at `rate_hz`; 16-bit samples are written as they are, float ones (full scale
    // 1.0) are rounded and clipped.
    void write(const int16_t* frames, size_t count, uint32_t rate_hz);
    void write(const float* frames, size_t count, uint32_t rate_hz);

    // Writes what is held back and finishes the header, the file not yet in place. False with a
    // message naming the file if anything failed on the way (a full disk, say): the first failure is
    // the one reported, and the file is then not put in place.
    bool finish(std::string& error);
    // Puts the finished file in place.
    bool put_in_place(std::string& error);
    // Both.
    bool close(std::string& error) { return finish(error) && put_in_place(error); }

  private:
    bool start(uint32_t rate_hz);
    bool update_header();
    template <class Sample, class Convert>
    void append(const Sample* frames, size_t count, Convert convert);
    void write_held();
    void start_writeback();
    static constexpr uint64_t WRITEBACK_BYTES = 1 << 20;
    void fail(const std::string& what);
    void take_behind_failure();
    void end_file();

    OutputFile output_;
    unsigned channels_ = 0;
    uint32_t channel_mask_ = 0;
    size_t header_size_ = WAV_HEADER_BYTES;
    bool started_ = false;   // the header is written
    bool seekable_ = false;  // a file, whose header follows each write
    uint64_t data_bytes_ = 0;
    uint32_t rate_hz_ = 0;
    uint64_t frames_written_ = 0;
    std::unique_ptr<CubicResampler> converter_;  // for frames at a rate other than the first
    std::vector<float> in_, out_;
    std::unique_ptr<int16_t[]> own_buffer_;
    std::unique_ptr<WriteBehind> behind_;  // after write_behind(): the buffers are its
    int16_t* buffer_ = nullptr;            // interleaved samples not yet written: held_ of buffer_size_
    size_t buffer_size_ = 0, held_ = 0;
    std::chrono::steady_clock::time_point last_write_{};
    uint64_t header_bytes_ = 0;  // the data the header counts
    uint64_t sent_bytes_ = 0;    // the data whose writing to the disk has been started
    std::chrono::steady_clock::time_point last_header_{};
    std::string error_;
};

}  // namespace host
