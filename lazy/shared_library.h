// A shared library opened by its soname when first needed, and the functions taken from it.
#pragma once

#include <string>

namespace host {

// The library's handle (kept for the whole run), or null with the reason in `error`.
void* open_shared_library(const char* soname, const char* what, std::string& error);
// The address of `symbol` in `library`, or null with the reason in `error`.
void* library_symbol(void* library, const char* symbol, const char* what, std::string& error);

// The table of a library that `load` opens on the first call only: the library stays for the whole
// run, and every later call gives the first one's answer.
template <class Table>
const Table* load_once(const Table& table, bool (*load)(std::string&), std::string& error) {
    static std::string load_error;
    static const bool ok = load(load_error);
    if (!ok) error = load_error;
    return ok ? &table : nullptr;
}

// Fills the function pointers of a table of FUNCTIONS(X) entries, X(name) meaning `prefix##name`.
#define SRND_RESOLVE_FUNCTION(table, library, prefix, what, error, name)       \
    if (!((table).name = reinterpret_cast<decltype((table).name)>(             \
              ::host::library_symbol((library), #prefix #name, what, error)))) \
        return false;

}  // namespace host
