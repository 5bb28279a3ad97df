// Where the card's analogue stereo output goes on the host: the stereo WAV; the surround receiver,
// whose four feeds go on to the speaker meter, the four-channel WAV and a feeds sink (the plot); and
// what is heard (the Listener: the card's stereo, the feeds on a device's speakers, or binaural),
// which goes to the audio device and the listening WAV.
//
// By default all of it runs in write(), on the machine's thread (only the device's callback runs
// elsewhere). run_on_worker() moves it to one worker thread of its own: write() then only copies the
// card's frames into a bounded queue of reused buffers (host/audio/span_queue.h), and the worker
// makes the very calls write() would have made, span by span and in order, so every file is the
// same byte for byte. That is for a run whose receiver nobody reads while it runs: no device (its
// ring is filled as the wall clock goes), no meter on a screen, no feeds sink (the plot's recorder
// reads the machine too); the files are all it makes. Each WAV file is then also written behind,
// by a thread of its own (WavWriter::write_behind()). finish() drains the queue and the writes
// first. The files are finished (fsync) and put in place (rename) all at once, a thread each.
#pragma once

#include <exception>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "emu/audio_out.h"
#include "host/audio/device.h"
#include "host/audio/span_queue.h"
#include "host/audio/wav_writer.h"
#include "host/listen/listener.h"
#include "host/receiver/speaker_meter.h"
#include "host/receiver/surround_decoder.h"
#include "render/meter_picture.h"

namespace host {

class AudioFanout final : public emu::AudioOut {
  public:
    // The feeds go to the meter, the speakers file and what is heard 3 dB down, so that a full-scale
    // signal on both channels, which the matrix puts in the centre (or the surround) at sqrt2, still
    // fits 16 bits.
    static constexpr float FEED_GAIN = 0.70710678f;

    // The worker's queue: a few buffers of card frames, about a second of sound each (a buffer of
    // 16384 frames is 64 KiB), so that the threads hand over a few hundred times in ten minutes.
    static constexpr size_t QUEUE_BUFFERS = 4;
    static constexpr size_t QUEUE_BUFFER_FRAMES = 16384;

    explicit AudioFanout(DecoderMode mode);
    ~AudioFanout() override;  // stops the worker; files not finished are not put in place
    AudioFanout(const AudioFanout&) = delete;
    AudioFanout& operator=(const AudioFanout&) = delete;

    // Each part is optional, attached before run_on_worker(); the fanout owns what it is given. The device
    // and the listening WAV play what the listener makes, so they need one.
    void attach_listener(std::unique_ptr<Listener> listener) { listener_ = std::move(listener); }
    void attach_device(std::unique_ptr<AudioDevice> device) { device_ = std::move(device); }
    void attach_wav(std::unique_ptr<WavWriter> wav) { wav_ = std::move(wav); }
    void attach_speakers_wav(std::unique_ptr<WavWriter> wav) { speakers_wav_ = std::move(wav); }
    void attach_listen_wav(std::unique_ptr<WavWriter> wav) { listen_wav_ = std::move(wav); }
    // Another consumer of the receiver's feeds (not owned; it outlives the run).
    void attach_feeds_sink(SpeakerFeedsSink* sink) { feeds_sink_ = sink; }
    // Whether anything beyond the meter takes the four feeds: the speakers file, a feeds sink, or
    // what is heard (speakers or headphones to the device or the listening WAV). When nothing does,
    // the receiver need only run for the meter.
    bool feeds_taken() const;
    // Whether anyone looks at the meter (a screen console's side panel does; by default it is
    // read). The receiver only runs while its feeds have a consumer: the meter on show or one of
    // feeds_taken()'s.
    void set_meter_shown(bool shown) { meter_shown_ = shown; }
    bool feeds_consumed() const { return meter_shown_ || feeds_taken(); }

    // From now on the frames are processed on the fanout's worker thread, when nothing else reads
    // the receiver while the run goes on (no device, the meter not shown, no feeds sink) and there
    // is a file to write. True when the worker runs.
    bool run_on_worker();
    bool on_worker() const { return queue_ != nullptr; }

    void write(const int16_t* left_right, size_t frames, uint32_t rate_hz) override;

    const SpeakerMeter& meter() const { return meter_; }
    const SurroundDecoder& decoder() const { return decoder_; }
    // The meter's rows: what is heard in its header, the decoder's mode in its foot.
    std::vector<std::string> meter_rows() const;
    // The meter as a picture shows it: the levels now and those of the last seconds, what is heard,
    // the decoder (no hints).
    render::MeterPicture meter_picture() const;
    // One entry of the levels' history each HISTORY_STEP_S of sound, HISTORY_ENTRIES of them.
    static constexpr double HISTORY_STEP_S = 0.05;
    static constexpr size_t HISTORY_ENTRIES = 400;
    AudioDevice* device() { return device_.get(); }
    const Listener* listener() const { return listener_.get(); }

    // Waits for the worker to process every frame, closes the device and finishes the files (each
    // file on its own thread, so that their fsyncs overlap); false with one line per failure in
    // `error` if a file could not be written completely (it is then not put in place). Something
    // the worker threw is thrown here.
    bool finish(std::string& error);
    // Puts the finished files in place (each replacing the file of its name).
    bool put_in_place(std::string& error);

  private:
    void process(const int16_t* left_right, size_t frames, uint32_t rate_hz);
    void work();
    void stop_worker();

    SurroundDecoder decoder_;
    SpeakerMeter meter_;
    bool meter_shown_ = true;
    render::LevelHistory history_{HISTORY_ENTRIES};
    uint64_t frames_since_history_ = 0;
    std::string heard_label() const;
    std::unique_ptr<Listener> listener_;
    std::unique_ptr<AudioDevice> device_;
    std::unique_ptr<WavWriter> wav_;
    std::unique_ptr<WavWriter> speakers_wav_;
    std::unique_ptr<WavWriter> listen_wav_;
    std::vector<WavWriter*> recordings()
        const;  // every WAV file attached: finished and put in place together
    SpeakerFeedsSink* feeds_sink_ = nullptr;
    std::vector<SpeakerFrame> feeds_;
    std::unique_ptr<SpanQueue> queue_;  // while the worker runs
    std::thread worker_;
    std::thread uncaching_;  // the replaced files' pages dropped (host/files/output_file.h)
    std::exception_ptr worker_failure_;
};

}  // namespace host
