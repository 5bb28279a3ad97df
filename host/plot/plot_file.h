// The file --plot names: created before the run (a path that cannot be written is bad input, as for
// --wav), written once after it by the name's ending: the picture as SVG or PNG, or the series behind
// it as text. Like every output it is written beside its name and put in place when the run is done
// (host/files/output_file.h).
#pragma once

#include <cstdio>
#include <string>

#include "host/files/output_file.h"
#include "host/plot/series.h"

namespace host {

enum class PlotFormat { Svg, Png, Text };

// The format a name asks for by its ending (".svg", ".png" or ".txt", in any case); false for any other.
bool plot_format_of(const std::string& path, PlotFormat& format);

class PlotFile {
  public:
    // PNG pixels per drawing unit: a crisp picture on a high-density screen.
    static constexpr double PNG_SCALE = 2;

    PlotFile() = default;
    PlotFile(const PlotFile&) = delete;
    PlotFile& operator=(const PlotFile&) = delete;

    // Creates the temporary file. False with a message naming the path and the reason.
    bool open(const std::string& path, std::string& error);
    bool is_open() const { return output_.is_open(); }
    // Writes the picture and closes the file, not yet in place; false with a message when it could
    // not be written.
    bool write(const RunSeries& series, std::string& error);
    // Puts the written picture in place.
    bool put_in_place(std::string& error);

  private:
    std::string path_;
    PlotFormat format_ = PlotFormat::Svg;
    OutputFile output_;
};

}  // namespace host
