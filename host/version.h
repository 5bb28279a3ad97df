// What `srnd --version` prints: the version of srnd and of the libraries it runs with.
#pragma once

#include <string>

namespace host {

// "srnd 0.1.0" then one line per library: the one always linked (ncurses, CLI11) as it runs, the
// ones loaded on demand by the version srnd was built with, without loading them.
std::string version_text();

}  // namespace host
