/*
 * Hands out addresses segment by segment and files each routine under its address's paragraph
 * number, where find() looks it up.
 */
#include "emu/code_registry.h"

#include <stdexcept>

namespace emu {

pc::FarPtr CodeRegistry::add(Owner owner, uint16_t segment, std::string name,
                             std::function<void(pc::Regs&)> body, EntryKind entry) {
    uint16_t& next = next_offset_[segment];
    if (next == 0) next = 0x0010;  // offset 0 stays unused, so no routine is ever at seg:0000
    const pc::FarPtr at{next, segment};
    next = uint16_t(next + 0x10);
    uint16_t& slot = by_paragraph_[pc::linear(at) / 16];
    // Segments overlap: F000:0020 and F001:0010 are one paragraph, so the later routine replaces
    // the earlier one's entry in place.
    if (slot) {
        *entries_[slot - 1] = RoutineEntry{owner, std::move(name), std::move(body), entry};
    } else {
        // Slots are 16 bits wide and 0 means none, so a 65536th entry would wrap to empty.
        if (entries_.size() >= 0xFFFF) throw std::length_error("no room for another routine");
        entries_.push_back(
            std::make_unique<RoutineEntry>(RoutineEntry{owner, std::move(name), std::move(body), entry}));
        slot = uint16_t(entries_.size());
    }
    return at;
}

}  // namespace emu
