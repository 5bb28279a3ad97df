// A PulseAudio server of its own for a test or a benchmark: Debian's `pulseaudio`, started as this
// user's daemon with its runtime, state and home folders in a private folder (so that runs at the
// same time never meet, and no user's own server is touched), no configuration of its own (-n),
// never exiting when idle, anonymous clients on a socket in that folder, and two null sinks: a
// stereo one and a 5.1 one whose channel map is not SDL's order, so that a client's channels must
// be placed by their names. Stopped, and its folder removed, when the object goes.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace test {

class PulseServer {
  public:
    static constexpr const char* STEREO_SINK = "srnd_stereo";
    static constexpr const char* SURROUND_SINK = "srnd_surround";
    // The 5.1 sink's channels, as PulseAudio names them.
    static constexpr const char* SURROUND_MAP =
        "front-left,front-right,rear-left,rear-right,front-center,lfe";
    static constexpr unsigned RATE_HZ = 48000;

    PulseServer();
    ~PulseServer();
    PulseServer(const PulseServer&) = delete;
    PulseServer& operator=(const PulseServer&) = delete;

    // Whether it runs; if not, why (no `pulseaudio`, it would not start, ...).
    bool running() const { return pid_ > 0; }
    const std::string& why_not() const { return why_not_; }
    // The server's address for PULSE_SERVER or --server.
    const std::string& address() const { return address_; }
    const std::string& folder() const { return folder_; }

    // Runs a PulseAudio client program (pactl, parec, ...) against this server and returns what it
    // wrote to standard output; `status` its exit status.
    std::string run_client(const std::vector<std::string>& args, int* status = nullptr) const;

    // Starts `parec` on `sink`'s monitor: raw float frames of the sink's channels at RATE_HZ into
    // `path`, until stop_recording().
    bool start_recording(const std::string& sink, unsigned channels, const std::string& channel_map,
                         const std::string& path);
    void stop_recording();

  private:
    std::string folder_, address_, why_not_;
    pid_t pid_ = -1;
    pid_t recorder_ = -1;
};

// The environment a client of `server` gets: PULSE_SERVER, SDL's PulseAudio backend, and `sink` as
// the server's default; the old values come back when it goes.
class PulseClientEnvironment {
  public:
    PulseClientEnvironment(const PulseServer& server, const std::string& sink);
    ~PulseClientEnvironment();
    PulseClientEnvironment(const PulseClientEnvironment&) = delete;
    PulseClientEnvironment& operator=(const PulseClientEnvironment&) = delete;

  private:
    struct Saved {
        std::string name, value;
        bool had;
    };
    std::vector<Saved> saved_;
};

}  // namespace test
