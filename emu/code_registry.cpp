#include "emu/code_registry.h"

namespace emu {

pc::FarPtr CodeRegistry::add(Owner owner, uint16_t segment, std::string name,
                             std::function<void(pc::Regs&)> body, EntryKind entry) {
    uint16_t& next = next_offset_[segment];
    if (next == 0) next = 0x0010;  // offset 0 stays unused, so no routine is ever at seg:0000
    const pc::FarPtr at{next, segment};
    next = uint16_t(next + 0x10);
    by_linear_[pc::linear(at)] = RoutineEntry{owner, std::move(name), std::move(body), entry};
    return at;
}

const RoutineEntry* CodeRegistry::find(pc::FarPtr at) const {
    auto it = by_linear_.find(pc::linear(at));
    return it == by_linear_.end() ? nullptr : &it->second;
}

}  // namespace emu
