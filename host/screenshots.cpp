/*
 * Paints the machine's current screen and meter into one reusable picture and writes it out as
 * PNG. An immediate shot opens, writes and commits its own file in one go, while the final picture
 * is split into open, finish and commit, to be called in that order.
 */
#include "host/screenshots.h"

namespace host {

bool Screenshots::open_final(const std::string& path, std::string& why) {
    return final_.open(path, why);
}

bool Screenshots::write(emu::Machine& m, OutputFile& file, std::string& why) {
    const HostLineState state = view_.status ? view_.status(m) : HostLineState{};
    if (!picture_) picture_ = std::make_unique<render::WindowPicture>();
    picture_->forget();
    picture_->paint(text_screen_of(m), render::blink_phase_at(int64_t(m.now())),
                    meter_picture_of(m, view_, state));
    std::FILE* out = file.stream();
    if (!out) {
        why = "cannot write";
        return false;
    }
    return write_picture_png(picture_->image(), out, why) && file.finish(why);
}

// The chain stops at the first step that fails, so a picture is committed only once wholly
// written. A failure does not reach the caller directly.
void Screenshots::take(emu::Machine& m, const std::string& path) {
    OutputFile file;
    std::string why;
    if (file.open(path, why) && write(m, file, why) && file.commit(why)) return;
    if (error_.empty()) error_ = "shot \"" + path + "\": " + why;
}

bool Screenshots::finish(emu::Machine& m, std::string& why) {
    // An empty path means no final picture was asked for, which counts as success.
    return final_.path().empty() || write(m, final_, why);
}

bool Screenshots::commit(std::string& why) {
    return final_.path().empty() || final_.commit(why);
}

}  // namespace host
