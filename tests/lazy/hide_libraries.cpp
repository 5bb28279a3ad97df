// Preloaded into srnd by the tests of libraries loaded on demand: dlopen fails for every soname
// listed in SRND_TEST_HIDDEN_LIBRARIES (comma-separated), as on a machine without them.
#include <dlfcn.h>

#include <cstdlib>
#include <cstring>

extern "C" void* dlopen(const char* file, int mode) noexcept {
    using Open = void* (*)(const char*, int);
    static const Open real = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "dlopen"));
    const char* hidden = std::getenv("SRND_TEST_HIDDEN_LIBRARIES");
    if (file && hidden) {
        const size_t length = std::strlen(file);
        for (const char* at = hidden; *at;) {
            const char* end = std::strchr(at, ',');
            const size_t n = end ? size_t(end - at) : std::strlen(at);
            if (n == length && std::strncmp(at, file, n) == 0) return nullptr;
            at += n + (end ? 1 : 0);
        }
    }
    return real(file, mode);
}
