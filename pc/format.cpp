#include "pc/format.h"

#include <cstdint>

#include "pc/pc.h"
#include "pc/runtime_data.h"

namespace pc {

namespace {

// Standard output as printf writes it: a text-mode stream (each line end goes out as CR LF),
// staged in the data block and written with DOS 40h a buffer at a time.
struct Out {
    uint8_t* buffer;
    uint16_t used = 0;
    int count = 0;  // characters formatted (before the line ends' CRs)
    void operator()(char c) { text(&c, 1); }
    // `len` characters at once, the stage's place kept in registers meanwhile (a byte store may
    // alias any member, which would otherwise be stored and loaded again for every byte).
    void text(const char* s, int len) {
        count += len;
        uint8_t* const stage_at = buffer;
        uint16_t at = used;
        if (at + 2 * len <= runtime_data::STDOUT_BUFFER_BYTES) {
            // Room for the piece even were every character a line end: no test for a full stage.
            uint8_t* to = stage_at + at;
            for (const char* const end = s + len; s != end; ++s) {
                if (*s == '\n') *to++ = '\r';
                *to++ = uint8_t(*s);
            }
            used = uint16_t(to - stage_at);
            return;
        }
        for (int i = 0; i < len; ++i) {
            if (s[i] == '\n') at = stage(at, '\r');
            at = stage(at, s[i]);
        }
        used = at;
    }
    // The pattern's text from `p` up to its next '%' or its end, where it returns: scanned and
    // staged in one pass, the commonest work of a status line.
    [[gnu::always_inline]] const char* literal(const char* p) {
        const char* const first = p;
        uint8_t* const stage_at = buffer;
        uint8_t* to = stage_at + used;
        // Each character takes at most two bytes (a line end's CR LF): up to `last`, it fits.
        uint8_t* const last = stage_at + (runtime_data::STDOUT_BUFFER_BYTES - 2);
        for (char c; to <= last; ++p) {
            c = *p;
            // One test for every character above '%' (and one more for a blank), where neither a
            // conversion, the end nor a line end can be.
            if (uint8_t(c) <= '%' && c != ' ') {
                if (c == '%' || c == 0) break;
                if (c == '\n') *to++ = '\r';
            }
            *to++ = uint8_t(c);
        }
        used = uint16_t(to - stage_at);
        count += int(p - first);
        // Near the stage's end: the rest a character at a time, the stage written out when full.
        for (; *p != '%' && *p != 0; ++p) (*this)(*p);
        return p;
    }
    // `len` characters that hold no line end (a number's), copied as they are when they fit.
    [[gnu::always_inline]] void plain(const char* s, int len) {
        if (used + len > runtime_data::STDOUT_BUFFER_BYTES) return text(s, len);
        count += len;
        uint8_t* to = buffer + used;
        for (int i = 0; i < len; ++i) to[i] = uint8_t(s[i]);
        used = uint16_t(used + len);
    }
    void repeat(char c, int n) {
        for (; n > 0; --n) (*this)(c);
    }
    uint16_t stage(uint16_t at, char c) {
        if (at == runtime_data::STDOUT_BUFFER_BYTES) {
            used = at;
            flush();
            at = 0;
        }
        buffer[at] = uint8_t(c);
        return uint16_t(at + 1);
    }
    void flush() {
        if (used == 0) return;
        Regs r;
        r.ax = 0x4000;
        r.bx = 1;
        r.cx = used;
        r.dx = runtime_data::STDOUT_BUFFER;
        r.ds = data_address(0).seg;
        int86(0x21, r);
        used = 0;
    }
};

struct Conversion {
    bool left = false, zero = false, plus = false, space = false;
    int width = 0;
    int precision = -1;
    bool is_long = false, is_short = false;  // l, h
};

void put_text(Out& out, const Conversion& c, const char* text, int len) {
    if (c.left) {
        out.text(text, len);
        out.repeat(' ', c.width - len);
    } else {
        out.repeat(' ', c.width - len);
        out.text(text, len);
    }
}

void put_number(Out& out, const Conversion& c, uint32_t magnitude, bool negative, unsigned base, bool upper) {
    // The digits from the right end of `digits` leftwards, decimal by a constant divisor and
    // hexadecimal by shifts (no division by a variable), then written as one piece.
    char digits[12];
    char* first = digits + sizeof digits;
    const char* alphabet = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    if (base == 16) {
        for (; magnitude != 0; magnitude >>= 4) *--first = alphabet[magnitude & 0xF];
    } else {
        for (; magnitude != 0; magnitude /= 10) *--first = char('0' + magnitude % 10);
    }
    int n = int(digits + sizeof digits - first);
    const char sign = negative ? '-' : c.plus ? '+' : c.space ? ' ' : '\0';
    if (c.width == 0 && c.precision < 0) {
        // No padding (the common case): the sign and at least one digit, written as one piece.
        if (n == 0) *--first = '0', ++n;
        if (sign) *--first = sign, ++n;
        out.plain(first, n);
        return;
    }
    const int precision = c.precision < 0 ? 1 : c.precision;
    const int zeros = precision > n ? precision - n : 0;
    const int len = n + zeros + (sign ? 1 : 0);
    const bool pad_zero = c.zero && !c.left && c.precision < 0;
    if (!c.left && !pad_zero) out.repeat(' ', c.width - len);
    if (sign) out(sign);
    if (pad_zero) out.repeat('0', c.width - len);
    out.repeat('0', zeros);
    out.text(first, n);
    if (c.left) out.repeat(' ', c.width - len);
}

// A bare "%d": the digits made with one division each (a 386's DIV gives the quotient and the
// remainder at once), then staged as one piece.
void put_decimal(Out& out, int32_t v) {
    char digits[12];
    char* first = digits + sizeof digits;
    uint32_t magnitude = v < 0 ? uint32_t(0) - uint32_t(v) : uint32_t(v);
    do {
        *--first = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (v < 0) *--first = '-';
    out.plain(first, int(digits + sizeof digits - first));
}

// A conversion's flags, width, precision and size from `p` (just past its '%'), the arguments of a
// '*' taken; returns where its letter is.
[[gnu::always_inline]] inline const char* read_conversion(const char* p, va_list& args, Conversion& c) {
    for (;; ++p) {
        const char f = *p;
        if (f == '-')
            c.left = true;
        else if (f == '0')
            c.zero = true;
        else if (f == '+')
            c.plus = true;
        else if (f == ' ')
            c.space = true;
        else
            break;
    }
    if (*p == '*') {
        c.width = va_arg(args, int);
        if (c.width < 0) {
            c.left = true;
            c.width = -c.width;
        }
        ++p;
    } else {
        while (*p >= '0' && *p <= '9') c.width = c.width * 10 + (*p++ - '0');
    }
    if (*p == '.') {
        ++p;
        c.precision = 0;
        if (*p == '*') {
            c.precision = va_arg(args, int);
            ++p;
        } else {
            while (*p >= '0' && *p <= '9') c.precision = c.precision * 10 + (*p++ - '0');
        }
    }
    if (*p == 'l') {
        c.is_long = true;
        ++p;
    } else if (*p == 'h') {
        c.is_short = true;
        ++p;
    }
    return p;
}

// Conversion `letter` of its argument; false when the pattern ended at the '%' instead.
[[gnu::always_inline]] inline bool put_conversion(Out& out, Conversion& c, char letter, va_list& args) {
    switch (letter) {
        case 'd':
        case 'i': {
            int32_t v = c.is_long ? int32_t(va_arg(args, long)) : int32_t(va_arg(args, int));
            if (c.is_short) v = int16_t(v);
            const uint32_t magnitude = v < 0 ? uint32_t(0) - uint32_t(v) : uint32_t(v);
            put_number(out, c, magnitude, v < 0, 10, false);
            return true;
        }
        case 'u':
        case 'x':
        case 'X': {
            uint32_t v = c.is_long ? uint32_t(va_arg(args, unsigned long)) : uint32_t(va_arg(args, unsigned));
            if (c.is_short) v = uint16_t(v);
            c.plus = c.space = false;
            put_number(out, c, v, false, letter == 'u' ? 10 : 16, letter == 'X');
            return true;
        }
        case 'c': {
            const char ch = char(va_arg(args, int));
            put_text(out, c, &ch, 1);
            return true;
        }
        case 's': {
            const char* s = va_arg(args, const char*);
            if (!s) s = "(null)";
            int len = 0;
            while (s[len] && (c.precision < 0 || len < c.precision)) ++len;
            put_text(out, c, s, len);
            return true;
        }
        case '%':
            out('%');
            return true;
        case '\0':
            return false;
        default:  // not a conversion this runtime knows: written as it stands
            out('%');
            out(letter);
            return true;
    }
}

}  // namespace

int print_to_stdout(unsigned char* stdout_buffer, const char* pattern, va_list arguments) {
    // A copy of the arguments the steps can take by reference (a va_list parameter may be a
    // pointer in disguise).
    va_list args;
    va_copy(args, arguments);
    Out out{stdout_buffer};
    for (const char* p = out.literal(pattern); *p; p = out.literal(p + 1)) {
        // At a '%'. A bare "%d", the commonest conversion of the status lines, without the parse.
        if (p[1] == 'd') {
            ++p;
            put_decimal(out, int32_t(va_arg(args, int)));
            continue;
        }
        Conversion c;
        p = read_conversion(p + 1, args, c);
        if (!put_conversion(out, c, *p, args)) break;
    }
    va_end(args);
    out.flush();
    return out.count;
}

}  // namespace pc
