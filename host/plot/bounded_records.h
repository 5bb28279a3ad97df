// A time-ordered list of a run's records (the mixer calls, the input marks) kept within a number of
// entries whatever the run's length. When it is full, of the records of one key (an input, a key's
// name) that fall in one interval of machine time only the last is kept, so what each key holds at
// the end of every interval stays as it was; the interval doubles until the list is at most half
// full. The picture has a few hundred pixels of time: it loses nothing it could show.
#pragma once

#include <algorithm>
#include <set>
#include <vector>

#include "emu/scheduler.h"

namespace host {

// Records of one key within `interval_ns` of each other (by interval of machine time from 0): the
// last of each is kept, in their order.
template <class Record, class KeyOf>
void thin_records(std::vector<Record>& records, emu::TimeNs interval_ns, KeyOf key_of) {
    using Key = decltype(key_of(records.front()));
    std::vector<Record> kept;
    std::set<Key> seen;  // in the interval being walked, from its end
    emu::TimeNs interval = -1;
    for (auto r = records.rbegin(); r != records.rend(); ++r) {
        const emu::TimeNs at = r->at_ns / interval_ns;
        if (at != interval) {
            interval = at;
            seen.clear();
        }
        if (seen.insert(key_of(*r)).second) kept.push_back(std::move(*r));
    }
    std::reverse(kept.begin(), kept.end());
    records = std::move(kept);
}

// Appends `r` (no earlier than the last record), in place of the last of its key when that lies in
// the same interval, and thins the list once it holds `capacity`; `interval_ns` is the list's
// interval so far (0 while it keeps every record).
template <class Record, class KeyOf>
void append_bounded(std::vector<Record>& records, Record r, size_t capacity, emu::TimeNs& interval_ns,
                    KeyOf key_of) {
    if (interval_ns > 0) {
        const emu::TimeNs interval = r.at_ns / interval_ns;
        for (auto it = records.end(); it != records.begin() && (it - 1)->at_ns / interval_ns == interval;) {
            --it;
            if (key_of(*it) == key_of(r)) {
                records.erase(it);
                break;
            }
        }
    }
    records.push_back(std::move(r));
    if (records.size() < capacity) return;
    const emu::TimeNs span = records.back().at_ns - records.front().at_ns;
    // Once one interval holds the whole run, no fewer than one record a key is left.
    while (records.size() > capacity / 2 && interval_ns <= records.back().at_ns) {
        interval_ns = std::max<emu::TimeNs>({1, interval_ns * 2, span / emu::TimeNs(capacity / 2 + 1)});
        thin_records(records, interval_ns, key_of);
    }
}

}  // namespace host
