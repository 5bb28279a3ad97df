#include "host/audio/fanout.h"

#include <utility>

namespace host {

AudioFanout::AudioFanout(DecoderMode mode) : decoder_(mode) {}

AudioFanout::~AudioFanout() {
    stop_worker();
}

bool AudioFanout::run_on_worker() {
    if (queue_ || device_ || meter_shown_ || feeds_sink_ || recordings().empty()) return false;
    std::vector<std::string> replaced;
    for (WavWriter* w : recordings()) {
        w->write_behind();
        if (!w->replaces().empty()) replaced.push_back(w->replaces());
    }
    queue_ = std::make_unique<SpanQueue>(QUEUE_BUFFERS, QUEUE_BUFFER_FRAMES);
    worker_ = std::thread([this] { work(); });
    // The files that the recordings will replace are let go of by the page cache while the run
    // goes on, rather than by the renames at its end.
    if (!replaced.empty())
        uncaching_ = std::thread([replaced = std::move(replaced)] {
            for (const std::string& path : replaced) drop_from_cache(path);
        });
    return true;
}

void AudioFanout::work() {
    while (SpanQueue::Buffer* buffer = queue_->take()) {
        // After a failure the rest is only given back, so that the machine's thread never waits
        // for a worker that has stopped; finish() throws it.
        if (!worker_failure_) {
            try {
                const int16_t* at = buffer->samples.data();
                for (const SpanQueue::Span& span : buffer->spans) {
                    process(at, span.frames, span.rate_hz);
                    at += 2 * span.frames;
                }
            } catch (...) {
                worker_failure_ = std::current_exception();
            }
        }
        queue_->give_back(buffer);
    }
}

void AudioFanout::stop_worker() {
    if (queue_) queue_->close();
    if (worker_.joinable()) worker_.join();
    queue_.reset();
    if (uncaching_.joinable()) uncaching_.join();
}

void AudioFanout::write(const int16_t* left_right, size_t frames, uint32_t rate_hz) {
    if (frames == 0 || rate_hz == 0) return;
    if (queue_)
        queue_->put(left_right, frames, rate_hz);
    else
        process(left_right, frames, rate_hz);
}

void AudioFanout::process(const int16_t* left_right, size_t frames, uint32_t rate_hz) {
    if (wav_) wav_->write(left_right, frames, rate_hz);
    feeds_.resize(frames);
    if (feeds_consumed()) {
        decoder_.set_rate(rate_hz);
        meter_.set_rate(rate_hz);
        decoder_.process(left_right, frames, feeds_.data(), FEED_GAIN);
        if (meter_shown_) {
            meter_.add(feeds_.data(), frames);
            frames_since_history_ += frames;
            if (double(frames_since_history_) >= HISTORY_STEP_S * rate_hz) {
                frames_since_history_ = 0;
                history_.push(meter_picture().levels);
            }
        }
    }
    if (speakers_wav_) speakers_wav_->write(reinterpret_cast<const float*>(feeds_.data()), frames, rate_hz);
    if (feeds_sink_) feeds_sink_->feeds(reinterpret_cast<const float*>(feeds_.data()), frames, rate_hz);
    if (listener_ && (device_ || listen_wav_)) {
        const float* heard = listener_->render(left_right, feeds_.data(), frames, rate_hz);
        if (device_) device_->write(heard, frames, rate_hz);
        if (listen_wav_) listen_wav_->write(heard, frames, rate_hz);
    }
}

bool AudioFanout::feeds_taken() const {
    const bool heard = listener_ && (device_ || listen_wav_) && needs_receiver(listener_->listening().mode);
    return heard || speakers_wav_ || feeds_sink_;
}

std::string AudioFanout::heard_label() const {
    return listener_ && (device_ || listen_wav_) ? listening_label(listener_->listening()) : "silent";
}

std::vector<std::string> AudioFanout::meter_rows() const {
    return meter_.rows(decoder_.mode() == DecoderMode::Active ? "active" : "passive", heard_label());
}

render::MeterPicture AudioFanout::meter_picture() const {
    render::MeterPicture picture;
    for (int s = 0; s < SPEAKER_COUNT; ++s) {
        picture.levels.rms_db[size_t(s)] = meter_.rms_db(Speaker(s));
        picture.levels.peak_db[size_t(s)] = meter_.peak_db(Speaker(s));
    }
    picture.heard = heard_label();
    picture.decoder = decoder_.mode() == DecoderMode::Active ? "active decoder" : "passive decoder";
    picture.history = &history_;
    return picture;
}

std::vector<WavWriter*> AudioFanout::recordings() const {
    std::vector<WavWriter*> all;
    for (WavWriter* w : {wav_.get(), speakers_wav_.get(), listen_wav_.get()})
        if (w) all.push_back(w);
    return all;
}

namespace {

// `step` for every file at once, the first on this thread and the others each on a thread of its
// own, so that their waits for the disk overlap (a file's fsync; the discard of the blocks of the
// old file that its rename frees, on a file system mounted with it). One line per failure in
// `error`, in the files' order.
bool each_at_once(const std::vector<WavWriter*>& files, bool (WavWriter::*step)(std::string&),
                  std::string& error) {
    std::vector<std::string> errors(files.size());
    std::vector<unsigned char> done(files.size());
    {
        std::vector<std::jthread> others;
        for (size_t i = 1; i < files.size(); ++i)
            others.emplace_back([&, i] { done[i] = (files[i]->*step)(errors[i]); });
        if (!files.empty()) done[0] = (files[0]->*step)(errors[0]);
    }
    std::string problems;
    for (size_t i = 0; i < files.size(); ++i)
        if (!done[i]) problems += (problems.empty() ? "" : "\n") + errors[i];
    error = problems;
    return problems.empty();
}

}  // namespace

bool AudioFanout::finish(std::string& error) {
    stop_worker();
    if (worker_failure_) std::rethrow_exception(std::exchange(worker_failure_, nullptr));
    if (device_) device_->close();
    return each_at_once(recordings(), &WavWriter::finish, error);
}

bool AudioFanout::put_in_place(std::string& error) {
    return each_at_once(recordings(), &WavWriter::put_in_place, error);
}

}  // namespace host
