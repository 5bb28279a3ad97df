// The line-in jack's reader: any bytes are a sound file or refused; one read is played at the
// card's awkward rates (far below, near and far above the file's) without reading out of bounds.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "host/audio/line_in.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A smaller loop than a run's, so that each input stays quick.
    constexpr size_t LOOP = 4096;
    host::LineInFile line_in(LOOP);
    std::string error;
    if (!line_in.open_memory(data, size, "input", error)) {
        if (error.empty()) std::abort();
        return 0;
    }
    if (line_in.frames() == 0 || line_in.frames() > host::SOUND_MAX_FRAMES) std::abort();
    for (const uint32_t rate : {1u, 5524u, 44100u, 596590u}) {
        for (int i = 0; i < 1000; ++i) {
            float l = 0, r = 0;
            line_in.next(l, r, rate);
        }
        if (line_in.loop_frames() > LOOP) std::abort();
    }
    return 0;
}
