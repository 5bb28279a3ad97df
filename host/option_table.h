// The table of every host option (host/option_table.cpp), in the help's order.
#pragma once

#include <string_view>
#include <vector>

#include "host/option_spec.h"

namespace host {

const std::vector<OptionSpec>& host_options();
// The option of that name ("--wav"); null when there is none.
const OptionSpec* find_host_option(std::string_view name);

}  // namespace host
