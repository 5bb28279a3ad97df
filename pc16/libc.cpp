// The standard C functions the program calls (isdigit, sscanf with %d and %ld) and the memory
// functions the compiler may call for copies of records.
#include <stdarg.h>

#include <cstdint>

extern "C" {

int isdigit(int c) {
    return c >= '0' && c <= '9';
}

// %d and %ld (and literal characters; blanks match any run of blanks). A number is read as the host
// build's C library reads it: the digits' value held to the range of a 64-bit long, then cut to the
// width of the target, so the two builds agree even on numbers too long for either.
int sscanf(const char* text, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int converted = 0;
    const char* at = text;
    auto blank = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
    };
    for (const char* f = format; *f; ++f) {
        if (blank(*f)) {
            while (blank(*at)) ++at;
            continue;
        }
        if (*f != '%') {
            if (*at != *f) break;
            ++at;
            continue;
        }
        ++f;
        const bool is_long = *f == 'l';
        if (is_long) ++f;
        if (*f != 'd') break;
        while (blank(*at)) ++at;
        if (*at == '\0' && converted == 0) {
            va_end(args);
            return -1;  // EOF: the input ended before the first conversion
        }
        bool negative = false;
        const char* p = at;
        if (*p == '+' || *p == '-') negative = *p++ == '-';
        if (*p < '0' || *p > '9') break;
        constexpr uint64_t LIMIT_POSITIVE = 0x7FFFFFFFFFFFFFFFull;
        const uint64_t limit = negative ? LIMIT_POSITIVE + 1 : LIMIT_POSITIVE;
        uint64_t magnitude = 0;
        for (; *p >= '0' && *p <= '9'; ++p) {
            const unsigned d = unsigned(*p - '0');
            if (magnitude > 922337203685477580ull || (magnitude * 10 > limit - d))
                magnitude = limit;
            else
                magnitude = magnitude * 10 + d;
        }
        at = p;
        const uint64_t value = negative ? uint64_t(0) - magnitude : magnitude;
        if (is_long)
            *va_arg(args, long*) = long(uint32_t(value));
        else
            *va_arg(args, int*) = int(uint32_t(value));
        ++converted;
    }
    va_end(args);
    return converted;
}

void* memset(void* to, int value, unsigned n) {
    uint8_t* d = static_cast<uint8_t*>(to);
    while (n--) *d++ = uint8_t(value);
    return to;
}

void* memcpy(void* to, const void* from, unsigned n) {
    uint8_t* d = static_cast<uint8_t*>(to);
    const uint8_t* s = static_cast<const uint8_t*>(from);
    while (n--) *d++ = *s++;
    return to;
}

void* memmove(void* to, const void* from, unsigned n) {
    uint8_t* d = static_cast<uint8_t*>(to);
    const uint8_t* s = static_cast<const uint8_t*>(from);
    if (d < s) {
        while (n--) *d++ = *s++;
    } else {
        while (n--) d[n] = s[n];
    }
    return to;
}

int memcmp(const void* a, const void* b, unsigned n) {
    const uint8_t* x = static_cast<const uint8_t*>(a);
    const uint8_t* y = static_cast<const uint8_t*>(b);
    for (; n; --n, ++x, ++y)
        if (*x != *y) return *x < *y ? -1 : 1;
    return 0;
}

}  // extern "C"
