// What the C++20 library of the WebAssembly toolchain (Debian's emscripten 3.1.6, libc++ 14) lacks
// and the tree uses, each given only where the library has none: included before every file of
// the page's build (web/CMakeLists.txt), never by the native build.
#pragma once

#include <bit>
#include <memory>
#include <type_traits>

namespace std {

#if !defined(__cpp_lib_bit_cast)
template <class To, class From>
constexpr To bit_cast(const From& from) noexcept {
    return __builtin_bit_cast(To, from);
}
#endif

#if !defined(__cpp_lib_smart_ptr_for_overwrite)
template <class T>
requires std::is_unbounded_array_v<T> unique_ptr<T> make_unique_for_overwrite(size_t n) {
    return unique_ptr<T>(new std::remove_extent_t<T>[n]);
}
#endif

}  // namespace std
