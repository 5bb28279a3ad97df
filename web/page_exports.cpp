// The module's entries for the page's JavaScript (srnd_page.js): one run at a time, started by
// srnd_run and ended by its program or by srnd_stop; the other entries reach that run between its
// turns (a live run waits in wait_for_page while the page handles its events).
#include <emscripten.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "emu/bios/bios.h"
#include "host/console/keys.h"
#include "host/joystick/joystick.h"
#include "host/samples/raw_convert.h"
#include "host/samples/raw_sample.h"
#include "web/page_run.h"

namespace {

// The toolchain's process starts with a umask of 0777, which would give the files a run writes
// (host/files/output_file.cpp takes their mode from it) no access at all; 022, as a shell gives.
const mode_t start_umask = ::umask(022);

std::unique_ptr<web::PageRun> current;
std::string last_message;
std::string returned;  // what a const char* entry returned, alive until the next such call

// `text` as a JSON string's contents.
std::string json_text(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", unsigned(c));
            out += escaped;
        } else {
            out += c;
        }
    }
    return out;
}

const char* give(std::string text) {
    returned = std::move(text);
    return returned.c_str();
}

host::ListenMode listen_mode(int mode) {
    switch (mode) {
        case 1:
            return host::ListenMode::Card;
        case 2:
            return host::ListenMode::Speakers;
        default:
            return host::ListenMode::Headphones;
    }
}

// A gamepad's axis, -1 (left, up) to 1, as the stick's resistive count.
uint16_t count_from_axis(double axis) {
    const double a = std::isfinite(axis) ? std::fmax(-1.0, std::fmin(1.0, axis)) : 0.0;
    const double count =
        a < 0 ? host::JOYSTICK_COUNT_CENTRE + a * (host::JOYSTICK_COUNT_CENTRE - host::JOYSTICK_COUNT_LOW)
              : host::JOYSTICK_COUNT_CENTRE + a * (host::JOYSTICK_COUNT_HIGH - host::JOYSTICK_COUNT_CENTRE);
    return uint16_t(std::lround(count));
}

void stick(uint16_t x, uint16_t y, int buttons) {
    if (!current) return;
    emu::JoystickPort port = host::centred_joystick();
    port.axes[0] = x;
    port.axes[1] = y;
    port.switches_pressed = uint8_t(buttons & 15);
    current->console().move_stick(port);
}

}  // namespace

extern "C" {

// Runs the program with the words of `args` as its arguments; live (the page's clock, keys and
// sound at `rate_hz` in `channels`; 0: silent until srnd_hear) or scripted (virtual time, `script`,
// the recordings and the screen log at the paths given, "" for none). The exit status; srnd_message
// tells why for anything but the program's own end.
EMSCRIPTEN_KEEPALIVE int srnd_run(const char* args, int live, const char* script, int listen, int decoder,
                                  int rate_hz, int channels, const char* card_wav, const char* speakers_wav,
                                  const char* screen_log, const char* hrtf) {
    web::PageRunSettings s;
    last_message.clear();
    if (!web::page_program_args(args, s.program_args, last_message)) return 2;
    s.live = live != 0;
    s.script = script;
    s.listen = listen_mode(listen);
    s.decoder = decoder ? host::DecoderMode::Passive : host::DecoderMode::Active;
    s.audio_rate_hz = uint32_t(std::max(rate_hz, 0));
    s.audio_channels = unsigned(std::max(channels, 1));
    s.card_wav = card_wav;
    s.speakers_wav = speakers_wav;
    s.screen_log = screen_log;
    s.hrtf_path = hrtf;
    current = std::make_unique<web::PageRun>(std::move(s));
    const int status = current->run();
    last_message = current->message();
    return status;
}

EMSCRIPTEN_KEEPALIVE const char* srnd_message() {
    return last_message.c_str();
}

// A key by its script name ("Up", "Esc", "a"); 0 for a name that is none.
EMSCRIPTEN_KEEPALIVE int srnd_key(const char* name) {
    const std::optional<emu::Keystroke> key = host::key_from_name(name);
    if (!key) return 0;
    if (current) current->console().press(*key);
    return 1;
}

EMSCRIPTEN_KEEPALIVE void srnd_mouse(int col, int row, int button) {
    if (current) current->console().mouse(col, row, button != 0);
}

EMSCRIPTEN_KEEPALIVE void srnd_joystick(int x, int y, int buttons) {
    stick(uint16_t(std::clamp(x, 0, 65535)), uint16_t(std::clamp(y, 0, 65535)), buttons);
}

EMSCRIPTEN_KEEPALIVE void srnd_gamepad(double x, double y, int buttons) {
    stick(count_from_axis(x), count_from_axis(y), buttons);
}

EMSCRIPTEN_KEEPALIVE void srnd_stop(int status) {
    if (current) current->console().stop(status);
}

// What is heard from now on: 0 headphones, 1 the card's stereo, 2 speakers, on `channels`, at
// `rate_hz` (the page's audio, once it runs).
// (srnd_levels tells what is heard once the run has taken it.)
EMSCRIPTEN_KEEPALIVE void srnd_hear(int listen, int channels, int rate_hz) {
    if (current)
        current->hear(listen_mode(listen), unsigned(std::max(channels, 1)), uint32_t(std::max(rate_hz, 0)));
}

EMSCRIPTEN_KEEPALIVE const char* srnd_screen_text() {
    return current ? current->console().text().c_str() : "";
}

// The meter's levels and what the host sees, as JSON.
EMSCRIPTEN_KEEPALIVE const char* srnd_levels() {
    if (!current) return "{}";
    const host::SpeakerMeter& meter = current->audio().meter();
    emu::Machine& m = current->machine();
    std::string json = "{\"time_ms\":" + std::to_string(m.now() / 1'000'000) +
                       ",\"cursor\":{\"row\":" + std::to_string(m.bios().video().cursor_row()) +
                       ",\"col\":" + std::to_string(m.bios().video().cursor_col()) + "},\"levels_db\":[";
    for (int s = 0; s < host::SPEAKER_COUNT; ++s) {
        char value[32];
        std::snprintf(value, sizeof value, "%s%.1f", s ? "," : "", meter.rms_db(host::Speaker(s)));
        json += value;
    }
    const web::PageAudio& audio = current->audio();
    json += "],\"heard\":\"" +
            std::string(audio.playing() ? host::listening_label(audio.listening()) : "silent") +
            "\",\"why\":\"" + json_text(audio.why()) + "\"}";
    return give(json);
}

// The card's WAV and the plot of the run so far into the files named; 0 with srnd_message on failure.
EMSCRIPTEN_KEEPALIVE int srnd_download(const char* card_wav, const char* plot_svg) {
    if (!current) return 0;
    std::string error;
    if (!current->audio().write_kept(card_wav, error) || !current->write_plot(plot_svg, error)) {
        last_message = error;
        return 0;
    }
    return 1;
}

// A decoded sound (`count` frames of `channels` floats at `rate_hz`) as the demo's raw sample file
// at `path`, converted as rawconv does; 0 with srnd_message on failure.
EMSCRIPTEN_KEEPALIVE int srnd_convert(const float* frames, int count, int channels, int rate_hz,
                                      const char* name, const char* path) {
    std::vector<float> samples;
    host::RawConvertSettings settings;
    std::string error;
    if (!host::convert_frames_to_samples(frames, size_t(std::max(count, 0)), channels,
                                         uint32_t(std::max(rate_hz, 0)), name, settings, samples, error) ||
        !host::write_raw_file(path, settings.rate_hz, samples, error)) {
        last_message = error;
        return 0;
    }
    return 1;
}

}  // extern "C"
