/*
 * Picks a plot format from the path's ending, opens an output under that path, and later fills it
 * with a PNG, an SVG or plain text. The calls go open, write, put_in_place, and share the path,
 * the format and the output file. When open was never called, write and put_in_place succeed
 * without doing anything, so a run without a plot can call them too.
 */
#include "host/plot/plot_file.h"

#include <cctype>
#include <cstring>

#include "host/plot/layout.h"
#include "host/plot/png.h"
#include "host/plot/series_text.h"
#include "host/plot/svg.h"

namespace host {

namespace {

bool ends_with_ignoring_case(const std::string& s, const char* ending) {
    const size_t n = std::strlen(ending);
    // A path that is nothing but the ending has no format: ".svg" is refused, "a.SVG" is accepted.
    // `ending` must be given in lower case, since only the path's characters are lowered.
    if (s.size() <= n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(s[s.size() - n + i])) != ending[i]) return false;
    return true;
}

std::string problem(const std::string& path, const std::string& why) {
    std::string s = "cannot write plot \"";
    s.append(path).append("\": ").append(why);
    return s;
}

}  // namespace

bool plot_format_of(const std::string& path, PlotFormat& format) {
    if (ends_with_ignoring_case(path, ".svg"))
        format = PlotFormat::Svg;
    else if (ends_with_ignoring_case(path, ".png"))
        format = PlotFormat::Png;
    else if (ends_with_ignoring_case(path, ".txt"))
        format = PlotFormat::Text;
    else
        return false;
    return true;
}

bool PlotFile::open(const std::string& path, std::string& error) {
    // The ending is checked first, so a name without a known format creates no file.
    if (!plot_format_of(path, format_)) {
        error = problem(path, "the name ends in none of .svg, .png, .txt");
        return false;
    }
    path_ = path;
    std::string why;
    if (!output_.open(path, why)) {
        error = problem(path, why);
        return false;
    }
    return true;
}

bool PlotFile::write(const RunSeries& series, std::string& error) {
    if (!output_.is_open()) return true;
    std::FILE* file = output_.stream();
    if (format_ == PlotFormat::Png) {
        std::string why;
        if (!write_drawing_png(plot_drawing(series), PNG_SCALE, file, why)) {
            error = problem(path_, why);
            output_.discard();
            return false;
        }
    } else {
        const std::string text =
            format_ == PlotFormat::Svg ? drawing_svg(plot_drawing(series)) : series_text(series);
        std::fwrite(text.data(), 1, text.size(), file);  // a failure shows when the file is finished
    }
    std::string why;
    if (!output_.finish(why)) {
        error = problem(path_, why);
        return false;
    }
    return true;
}

bool PlotFile::put_in_place(std::string& error) {
    std::string why;
    // An empty path means no plot was opened; commit is then not called.
    if (path_.empty() || output_.commit(why)) return true;
    error = problem(path_, why);
    return false;
}

}  // namespace host
