// What `srnd --version` prints: the version of srnd and of the libraries it runs with.
#pragma once

#include <string>

namespace host {

// "srnd 0.1.0" then one line per library: the version it was built against and, where the
// library can tell, the one loaded at run time.
std::string version_text();

}  // namespace host
