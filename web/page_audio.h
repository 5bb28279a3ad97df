// Where the card's output goes in the page: the surround receiver and its meter (with the levels'
// history), what is heard (the card's stereo, the feeds on 4.0 or 5.1 speakers, or the headphones'
// rendering) handed to the page's AudioWorklet at the card's rate (the page's audio runs at it, and
// the browser's own resampler converts it to the device's), the feeds to the
// plot's recorder, and the recordings: in a scripted run the card's WAV and the speakers' WAV
// written by host/audio/wav_writer as the native build writes them; in a live run the card's
// frames kept (the last MOST_KEPT_FRAMES) so that "Download" can write them at any time.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "emu/audio_out.h"
#include "host/audio/wav_writer.h"
#include "host/listen/hrtf.h"
#include "host/listen/listener.h"
#include "host/receiver/speaker_meter.h"
#include "host/receiver/surround_decoder.h"
#include "render/meter_picture.h"

namespace web {

class PageAudio final : public emu::AudioOut {
  public:
    // About 25 minutes at the card's 11025 Hz, 64 MiB.
    static constexpr size_t MOST_KEPT_FRAMES = size_t(1) << 24;

    explicit PageAudio(host::DecoderMode decoder);

    // What is heard, to the page whose audio runs at `rate_hz` (0: nothing is heard; the frames go
    // at the card's rate, which the page follows). Headphones take the responses
    // from `hrtf` (when it cannot give them, the card's stereo is heard and why() says why).
    void hear(host::ListenMode mode, unsigned channels, uint32_t rate_hz,
              std::shared_ptr<const host::Hrtf> hrtf);
    const host::Listening& listening() const { return listening_; }
    const std::string& why() const { return why_; }
    bool playing() const { return page_rate_hz_ != 0; }
    // The frames handed to the page so far (at the card's rate).
    uint64_t frames_played() const { return frames_played_; }

    void record(std::unique_ptr<host::WavWriter> card, std::unique_ptr<host::WavWriter> speakers);
    bool finish_recordings(std::string& error);
    void keep_card_frames() { keep_ = true; }
    // The kept card frames as a WAV file at `path`; false with why.
    bool write_kept(const std::string& path, std::string& error) const;
    void attach_feeds_sink(host::SpeakerFeedsSink* sink) { feeds_sink_ = sink; }

    void write(const int16_t* left_right, size_t frames, uint32_t rate_hz) override;
    // Told of each write before it is handed on (the frames end at the machine's now).
    std::function<void(size_t frames, uint32_t rate_hz)> before_write;

    const host::SpeakerMeter& meter() const { return meter_; }
    render::MeterPicture meter_picture() const;

  private:
    host::SurroundDecoder decoder_;
    host::SpeakerMeter meter_;
    render::LevelHistory history_;
    uint64_t frames_since_history_ = 0;
    std::vector<host::SpeakerFrame> feeds_;
    host::Listening listening_;
    std::unique_ptr<host::Listener> listener_;
    std::string why_;
    uint32_t page_rate_hz_ = 0;
    uint64_t frames_played_ = 0;
    std::unique_ptr<host::WavWriter> card_wav_, speakers_wav_;
    host::SpeakerFeedsSink* feeds_sink_ = nullptr;
    bool keep_ = false;
    std::vector<int16_t> kept_;  // a ring of MOST_KEPT_FRAMES frames once full
    size_t kept_start_ = 0;
    uint32_t kept_rate_hz_ = 0;
};

}  // namespace web
