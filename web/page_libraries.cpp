// The page loads no shared library (lazy/): the toolchain's own dlopen stops the module, so the
// page's says no (dlerror() then tells nothing more), and a run that needs one says why as a native run
// without it does.
#include <dlfcn.h>

extern "C" {

void* dlopen(const char*, int) {
    return nullptr;
}
void* dlsym(void*, const char*) {
    return nullptr;
}
int dlclose(void*) {
    return 0;
}

}  // extern "C"
