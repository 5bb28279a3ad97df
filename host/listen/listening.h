// What the listener hears, and through how many channels:
//   card        the card's stereo output as it leaves the card: for a real matrix surround receiver
//   speakers    the receiver's four feeds on a 4.0 (quad) or 5.1 device's own speakers
//   headphones  the four feeds as virtual speakers around the head (binaural stereo)
//   auto        speakers when the device has 4 or more channels, headphones otherwise
#pragma once

#include <string>

namespace host {

enum class ListenMode { Auto, Card, Speakers, Headphones };

struct Listening {
    ListenMode mode = ListenMode::Headphones;  // never Auto once chosen
    unsigned channels = 2;                     // 2, 4 or 6
};

// `device_channels` is what the device offers, 0 when there is none (virtual time, --audio=none, or
// no device opened). Speakers take 5.1 from 6 channels up (and when there is no device, the layout
// that a multi-channel WAV is most often played from), 4.0 otherwise; a stereo device forced to
// speakers gets the quad layout and SDL folds it down.
Listening choose_listening(ListenMode asked, unsigned device_channels);

// The speaker feeds are needed for what is heard: the decoder must run for these modes.
bool needs_receiver(ListenMode chosen);

// Short name for the meter's header: "card stereo", "speakers 4.0", "speakers 5.1", "headphones".
std::string listening_label(const Listening& l);

}  // namespace host
