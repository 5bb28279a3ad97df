/*
 * Settles the listening mode and channel count from what was asked and what the device offers, and
 * answers questions about the mode chosen.
 */
#include "host/listen/listening.h"

namespace host {

Listening choose_listening(ListenMode asked, unsigned device_channels) {
    if (asked == ListenMode::Auto)
        asked = device_channels >= 4 ? ListenMode::Speakers : ListenMode::Headphones;
    switch (asked) {
        case ListenMode::Speakers:
            // 0, 6 or 8 device channels give 6; 1 to 5 give 4.
            return {ListenMode::Speakers, device_channels == 0 || device_channels >= 6 ? 6u : 4u};
        case ListenMode::Card:
            return {ListenMode::Card, 2};
        default:
            return {ListenMode::Headphones, 2};
    }
}

// False for Auto, so pass the mode choose_listening() returned, not the one asked for.
bool needs_receiver(ListenMode chosen) {
    return chosen == ListenMode::Speakers || chosen == ListenMode::Headphones;
}

std::string listening_label(const Listening& l) {
    switch (l.mode) {
        case ListenMode::Card:
            return "card stereo";
        case ListenMode::Speakers:
            return l.channels == 6 ? "speakers 5.1" : "speakers 4.0";
        default:
            return "headphones";
    }
}

}  // namespace host
