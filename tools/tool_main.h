// A tool's main: whatever its run throws (out of memory, say) is one line and status 70, as for srnd.
#pragma once

#include <cstdio>
#include <exception>

inline int tool_main(const char* name, int (*run)(int, char**), int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", name, e.what());
    } catch (...) {
        std::fprintf(stderr, "%s: internal error\n", name);
    }
    return 70;
}
