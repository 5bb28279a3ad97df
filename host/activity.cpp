#include "host/activity.h"

#include "emu/bios/bios.h"

namespace host {

Activity ActivityWatch::look(emu::Machine& m) {
    const emu::TimeNs now = m.now();
    auto recent = [now](emu::TimeNs at) { return at >= 0 && now - at <= RECENT_NS; };
    // A slow sample rate gives a block end only every quarter second or so: the block count is
    // watched over RECENT_NS, not between two looks.
    if (card_ && card_->pcm().block_ends() != blocks_seen_) {
        blocks_seen_ = card_->pcm().block_ends();
        last_block_ns_ = now;
    }
    if (m.bios().joystick_reads != reads_seen_) {
        reads_seen_ = m.bios().joystick_reads;
        last_read_ns_ = now;
    }
    if (recent(last_block_ns_)) return Activity::Playing;
    if (recent(last_read_ns_)) return Activity::Calibrating;
    return Activity::Other;
}

}  // namespace host
