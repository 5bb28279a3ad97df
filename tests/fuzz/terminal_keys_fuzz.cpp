// The terminal's byte stream decoded into keys: any bytes, with the pauses that end a lone ESC
// where the input's first byte puts them. Every key is a press or the quit key, the quit key only
// from its own byte, no more keys than bytes can make, and after a pause nothing is half read.
#include <cstdint>
#include <cstdlib>

#include "host/console/terminal_keys.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const unsigned pause_every = data[0] % 8 + 1;  // bytes between pauses
    host::TerminalKeyDecoder decoder;
    size_t keys = 0, quit_bytes = 0, quits = 0;
    auto take = [&] {
        for (const host::HostKey& k : decoder.take()) {
            if (k.kind == host::HostKey::Kind::None) std::abort();
            quits += k.kind == host::HostKey::Kind::Quit;
            ++keys;
        }
    };
    for (size_t i = 1; i < size; ++i) {
        decoder.feed(data[i]);
        quit_bytes += data[i] == host::QUIT_CHAR;
        take();
        if (i % pause_every == 0) {
            decoder.timeout();
            if (decoder.pending()) std::abort();
            take();
        }
    }
    decoder.timeout();
    if (decoder.pending()) std::abort();
    take();
    // A byte gives at most the Esc held before it and itself.
    if (keys > 2 * (size - 1) || quits > quit_bytes) std::abort();
    return 0;
}
