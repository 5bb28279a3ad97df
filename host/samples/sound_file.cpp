/*
 * Decodes a sound from a path or from bytes in memory and hands its frames to the caller's
 * callback. Both entry points first make sure libsndfile is loaded, open a handle their own way
 * and pass it to the same reading loop, then close it whether or not the loop succeeded. For bytes
 * in memory, libsndfile calls back into small functions that move a cursor over the caller's
 * buffer. Frames go out as they are decoded, so a false result can follow chunks already
 * delivered.
 */
#include "host/samples/sound_file.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "host/files/input_file.h"
#include "lazy/sndfile_library.h"

namespace host {

namespace {

// About 256 KiB of floats a read, however many channels.
constexpr size_t CHUNK_SAMPLES = 65536;

std::string quoted(const std::string& name) {
    return "\"" + name + "\"";
}

bool library_loaded(const std::string& name, std::string& error) {
    std::string why;
    if (load_sndfile(why)) return true;
    error = quoted(name) + ": " + why;
    return false;
}

bool read_all(SNDFILE* file, const SF_INFO& info, const std::string& name, SoundFormat& format,
              const SoundChunk& chunk, std::string& error) {
    if (info.samplerate < int(SOUND_MIN_RATE_HZ) || info.samplerate > int(SOUND_MAX_RATE_HZ)) {
        error = quoted(name) + ": a rate of " + std::to_string(info.samplerate) + " Hz is outside " +
                std::to_string(SOUND_MIN_RATE_HZ) + "-" + std::to_string(SOUND_MAX_RATE_HZ) + " Hz";
        return false;
    }
    if (info.channels < 1) {
        error = quoted(name) + ": no channels";
        return false;
    }
    // Set before the first chunk goes out, so the callback can already rely on the format.
    format.rate_hz = uint32_t(info.samplerate);
    format.channels = info.channels;
    const auto channels = size_t(info.channels);
    // Whole frames only: 3 channels give 21845 frames, or 65535 floats. Above 65536 channels the
    // division gives 0, hence the floor of one frame.
    const size_t per_read = std::max<size_t>(1, CHUNK_SAMPLES / channels);
    std::vector<float> buffer(per_read * channels);
    uint64_t total = 0;
    for (;;) {
        const sf_count_t got = sndfile().readf_float(file, buffer.data(), sf_count_t(per_read));
        if (got <= 0) break;
        total += uint64_t(got);
        // Tested before the callback, which therefore never receives frames past the limit.
        if (total > SOUND_MAX_FRAMES) {
            error = quoted(name) + ": longer than " + std::to_string(SOUND_MAX_FRAMES) + " frames";
            return false;
        }
        chunk(buffer.data(), size_t(got), info.channels);
    }
    // A read of 0 ends the loop both at the end of the sound and on a decoding error; only the
    // handle's error state tells them apart.
    if (sndfile().error(file) != SF_ERR_NO_ERROR) {
        error = quoted(name) + ": " + sndfile().strerror(file);
        return false;
    }
    return true;
}

struct Memory {
    const unsigned char* data;
    sf_count_t size;
    sf_count_t at = 0;
};

sf_count_t memory_length(void* user) {
    return static_cast<Memory*>(user)->size;
}
sf_count_t memory_seek(sf_count_t offset, int whence, void* user) {
    Memory& m = *static_cast<Memory*>(user);
    // A target equal to the size is allowed, and reads there return 0. With size 100 and the
    // cursor at 40, SEEK_CUR by -50 gives -10, which is refused and leaves the cursor at 40.
    sf_count_t to = whence == SEEK_SET ? offset : whence == SEEK_CUR ? m.at + offset : m.size + offset;
    if (to < 0 || to > m.size) return -1;
    m.at = to;
    return m.at;
}
sf_count_t memory_read(void* into, sf_count_t count, void* user) {
    Memory& m = *static_cast<Memory*>(user);
    const sf_count_t n = std::clamp<sf_count_t>(m.size - m.at, 0, std::max<sf_count_t>(count, 0));
    if (n > 0) std::memcpy(into, m.data + m.at, size_t(n));
    m.at += n;
    return n;
}
sf_count_t memory_write(const void*, sf_count_t, void*) {
    return 0;
}
sf_count_t memory_tell(void* user) {
    return static_cast<Memory*>(user)->at;
}

}  // namespace

bool read_sound_file(const std::string& path, SoundFormat& format, const SoundChunk& chunk,
                     std::string& error) {
    if (!library_loaded(path, error)) return false;
    std::string why;
    const int fd = open_regular_file(path, why);
    if (fd < 0) {
        error = quoted(path) + ": " + why;
        return false;
    }
    SF_INFO info{};
    // SF_TRUE hands the descriptor over to libsndfile, so closing the handle closes it too.
    SNDFILE* file = sndfile().open_fd(fd, SFM_READ, &info, SF_TRUE);
    if (!file) {
        error = quoted(path) + ": " + sndfile().strerror(nullptr);
        return false;
    }
    const bool ok = read_all(file, info, path, format, chunk, error);
    sndfile().close(file);
    return ok;
}

bool read_sound_memory(const void* data, size_t size, const std::string& name, SoundFormat& format,
                       const SoundChunk& chunk, std::string& error) {
    if (!library_loaded(name, error)) return false;
    Memory memory{static_cast<const unsigned char*>(data), sf_count_t(size)};
    SF_VIRTUAL_IO io{memory_length, memory_seek, memory_read, memory_write, memory_tell};
    SF_INFO info{};
    // The handle keeps a pointer to the local cursor, so it must be closed before this function
    // returns.
    SNDFILE* file = sndfile().open_virtual(&io, SFM_READ, &info, &memory);
    if (!file) {
        error = quoted(name) + ": " + sndfile().strerror(nullptr);
        return false;
    }
    const bool ok = read_all(file, info, name, format, chunk, error);
    sndfile().close(file);
    return ok;
}

}  // namespace host
