// A drawing as an SVG document (written by hand: a handful of elements, nothing to depend on).
#pragma once

#include <string>

#include "host/plot/drawing.h"

namespace host {

std::string drawing_svg(const Drawing& d);

}  // namespace host
