// The script parser and the order its events are played in: any text either parses or is refused
// with a line number, and a parsed script's events never go back in time nor pass its bound.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "host/script_player.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    host::Script script;
    std::string error;
    if (!host::parse_script(text, script, error)) {
        if (error.rfind("line ", 0) != 0) std::abort();
        return 0;
    }
    emu::TimeNs last = 0;
    uint64_t events = 0;
    constexpr emu::TimeNs END =
        host::SCRIPT_MAX_SECONDS * emu::NS_PER_SECOND + host::SCRIPT_MAX_COUNT * host::SCRIPT_KEY_INTERVAL_NS;
    // Enough of the timeline to meet every line's first event and many repeats.
    for (host::ScriptTimeline t(script); !t.done() && events < 200000; ++events) {
        const host::ScriptAction a = t.take();
        if (a.at_ns < last || a.at_ns > END || a.count != 1) std::abort();
        last = a.at_ns;
    }
    if (events > script.input_count + script.actions.size()) std::abort();
    return 0;
}
