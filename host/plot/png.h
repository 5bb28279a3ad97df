// A drawing painted through cairo and written as PNG, at `scale` pixels per drawing unit.
#pragma once

#include <cstdio>
#include <string>

#include "host/plot/drawing.h"

namespace host {

// False with the reason in `error` when cairo cannot paint or the file cannot be written.
bool write_drawing_png(const Drawing& d, double scale, std::FILE* out, std::string& error);

}  // namespace host
