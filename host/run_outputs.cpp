#include "host/run_outputs.h"

#include "host/audio/setup.h"
#include "host/message_text.h"
#include "host/run_files.h"

namespace host {

bool open_outputs(const Options& o, RunOutputs& out, std::string& error) {
    // The sound first, before any file is opened: the SOFA file is an input, read with it.
    out.audio = set_up_audio(o.audio, o.clock == emu::ClockMode::Real, error, stderr, &out.audio_status);
    if (!out.audio) return false;
    std::string why;
    if (!o.screen_log_file.empty() && !out.screen_log.open(o.screen_log_file, why)) {
        error = cannot_open("screen log", o.screen_log_file, why);
        return false;
    }
    if (!o.trace_file.empty() && !out.trace.open(o.trace_file, why)) {
        error = cannot_open("trace", o.trace_file, why);
        return false;
    }
    if (out.trace.is_open())
        out.trace_lines = std::make_unique<TraceFile>(out.trace.stream(), o.trace_limit_bytes);
    if (!o.plot_file.empty() && !out.plot.open(o.plot_file, error)) return false;
    if (!o.screenshot_file.empty() && !out.screenshots.open_final(o.screenshot_file, why)) {
        error = cannot_open("screenshot", o.screenshot_file, why);
        return false;
    }
    return open_recordings(o.audio, *out.audio, error);
}

bool put_outputs_in_place(RunOutputs& out, emu::Machine& machine, const PlotRecorder* recorder) {
    bool ok = true;
    auto report = [&ok](const std::string& message) {
        print_message(message);
        ok = false;
    };
    out.trace_lines.reset();  // its last lines into the stream
    const std::pair<OutputFile*, const char*> text_outputs[] = {{&out.screen_log, "screen log"},
                                                                {&out.trace, "trace"}};
    for (auto [file, what] : text_outputs) {
        std::string why;
        if (file->is_open() && !file->finish(why))
            report(std::string("writing ") + what + " \"" + file->path() + "\": " + why);
    }
    std::string audio_error;
    if (!out.audio->finish(audio_error)) report(audio_error);
    // However the run ended, its picture shows it up to the end.
    std::string plot_error;
    if (recorder && !out.plot.write(recorder->series(), plot_error)) report(plot_error);
    // The window's picture as the run left it; a shot taken on the way that could not be written.
    std::string picture_error;
    if (!out.screenshots.finish(machine, picture_error))
        report("screenshot \"" + out.screenshots.final_path() + "\": " + picture_error);
    if (!out.screenshots.error().empty()) report(out.screenshots.error());
    if (!ok) return false;  // the destructors remove the temporary files
    for (auto [file, what] : text_outputs) {
        std::string why;
        if (!file->path().empty() && !file->commit(why))
            report(std::string("writing ") + what + " \"" + file->path() + "\": " + why);
    }
    if (!out.audio->put_in_place(audio_error)) report(audio_error);
    if (recorder && !out.plot.put_in_place(plot_error)) report(plot_error);
    if (!out.screenshots.commit(picture_error))
        report("screenshot \"" + out.screenshots.final_path() + "\": " + picture_error);
    return ok;
}

}  // namespace host
