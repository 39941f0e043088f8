// The wsprintf family: the directives of the system's formatter, over either character width.
#include <cstdint>

#include "win/codepage.h"
#include "win/errors.h"
#include "win/strings.h"

namespace {

constexpr size_t kWsprintfLimit = 1024;   // characters, terminator included
constexpr size_t kFieldLimit = 1u << 20;  // widths and precisions beyond this change nothing

// The output buffer; a group of units (a double-byte character, a surrogate pair) is written
// whole or not at all, and once something did not fit nothing more is written.
template <typename Ch>
struct Out {
    Ch* buf;
    size_t cap;  // > 0, terminator included
    // Stays below cap, so there is room for the terminator that Run writes at buf[n].
    size_t n = 0;
    bool full = false;

    void Put(const Ch* units, size_t k) {
        if (full) return;
        // The comparison keeps one unit free for the terminator: with cap 4 and 2 units written, a
        // surrogate pair does not fit (2 + 2 >= 4), and n stays 2.
        if (n + k >= cap) {
            full = true;
            return;
        }
        for (size_t i = 0; i < k; ++i) buf[n + i] = units[i];
        n += k;
    }
    void Put(Ch c) { Put(&c, 1); }
    void Pad(Ch c, size_t k) {
        // Stops as soon as the buffer is full, so a huge width costs no more than the space left.
        for (; k > 0 && !full; --k) Put(c);
    }
};

// Next character of a text as units of the output width: 0 at the end.
size_t NextGroup(const WCHAR*& p, UINT, WCHAR* u) {
    if (!*p) return 0;
    // Reading p[1] is fine because p[0] is not the terminator. A surrogate without its partner
    // goes through alone.
    size_t k = (p[0] >= 0xD800 && p[0] <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF) ? 2 : 1;
    for (size_t i = 0; i < k; ++i) u[i] = *p++;
    return k;
}
size_t NextGroup(const char*& p, UINT acp, char* u) {
    if (!*p) return 0;
    // A lead byte directly before the terminator counts as a single character; taking two would
    // step over the end of the text.
    size_t k = (IsDBCSLeadByteEx(acp, static_cast<BYTE>(*p)) && p[1]) ? 2 : 1;
    for (size_t i = 0; i < k; ++i) u[i] = *p++;
    return k;
}
size_t NextGroup(const WCHAR*& p, UINT acp, char* u) {
    if (!*p) return 0;
    int k = (p[0] >= 0xD800 && p[0] <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF) ? 2 : 1;
    int bytes = WideCharToMultiByte(acp, 0, p, k, u, 4, nullptr, nullptr);
    p += k;
    if (bytes > 0) return static_cast<size_t>(bytes);
    // A character that cannot be converted becomes a question mark. The pointer has already moved
    // on, so the caller's loop still advances.
    u[0] = '?';
    return 1;
}
size_t NextGroup(const char*& p, UINT acp, WCHAR* u) {
    if (!*p) return 0;
    int k = (IsDBCSLeadByteEx(acp, static_cast<BYTE>(*p)) && p[1]) ? 2 : 1;
    // The 4 is the size of the buffer that EmitText provides for one group.
    int units = MultiByteToWideChar(acp, 0, p, k, u, 4);
    p += k;
    if (units > 0) return static_cast<size_t>(units);
    u[0] = u'?';
    return 1;
}

// Writes (or, without an output, measures) at most `limit` units of the text.
template <typename Ch, typename Src>
size_t EmitText(const Src* s, size_t limit, UINT acp, Out<Ch>* out) {
    // Counts in units of the output, after conversion, so a precision limits what is written and
    // not what is read.
    size_t total = 0;
    Ch u[4];
    while (size_t k = NextGroup(s, acp, u)) {
        // A character that would cross the limit is left out whole: with limit 3, two double-byte
        // characters give 2 units.
        if (total + k > limit) break;
        total += k;
        if (out) {
            out->Put(u, k);
            if (out->full) break;
        }
    }
    return total;
}

struct Directive {
    bool left = false, alt = false, zero = false;
    size_t width = 0;
    // Keeps "no precision" apart from a precision of 0, which for numbers suppresses the digit of
    // a zero value.
    bool hasPrec = false;
    size_t prec = 0;
    enum { kNone, kShort, kLong, kWide, k64 } size = kNone;
};

// Text fields are padded with spaces even when the zero flag is set. Without a width there is
// nothing to pad, so the text is not measured first.
template <typename Ch, typename Src>
void EmitField(Out<Ch>& out, const Directive& d, const Src* s, UINT acp) {
    size_t limit = d.hasPrec ? d.prec : SIZE_MAX;
    size_t pad = 0;
    if (d.width > 0) {
        size_t len = EmitText<Ch>(s, limit < out.cap ? limit : out.cap, acp, nullptr);
        pad = d.width > len ? d.width - len : 0;
    }
    if (!d.left) out.Pad(Ch(' '), pad);
    EmitText(s, limit, acp, &out);
    if (d.left) out.Pad(Ch(' '), pad);
}

// Lays a number out as spaces, prefix, zeros, digits, or with the spaces at the end when
// left-aligned. "%#06x" with 255 has the digits "ff" and the prefix "0x", 4 units in all, so 2
// zeros fill the width: "0x00ff".
template <typename Ch>
void EmitNumber(Out<Ch>& out, const Directive& d, uint64_t mag, bool negative, unsigned base, bool upper) {
    const char* digitSet = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    // Enough for any 64-bit value: the longest, in decimal, has 20 digits.
    Ch digits[24];
    size_t nd = 0;
    const bool nonZero = mag != 0;
    if (!(d.hasPrec && d.prec == 0 && !nonZero)) {
        // Digits come out lowest first, so they are written from the end of the array. The loop
        // runs at least once, which gives "0" for zero.
        do {
            digits[nd++] = Ch(digitSet[mag % base]);
            mag /= base;
        } while (mag);
    }
    Ch prefix[2];
    size_t np = 0;
    if (negative) prefix[np++] = Ch('-');
    if (d.alt && base == 16 && nonZero) {
        prefix[np++] = Ch('0');
        prefix[np++] = Ch(upper ? 'X' : 'x');
    }
    size_t zeros = d.hasPrec && d.prec > nd ? d.prec - nd : 0;
    size_t body = np + zeros + nd;
    // Zero padding becomes part of the number, behind the sign or prefix; a precision or left
    // alignment turns it off.
    if (!d.hasPrec && d.zero && !d.left && d.width > body) {
        zeros += d.width - body;
        body = d.width;
    }
    size_t pad = d.width > body ? d.width - body : 0;
    if (!d.left) out.Pad(Ch(' '), pad);
    out.Put(prefix, np);
    out.Pad(Ch('0'), zeros);
    while (nd > 0) out.Put(digits[--nd]);
    if (d.left) out.Pad(Ch(' '), pad);
}

// Leaves f on the first character that is not a digit and gives 0 when there is none. Capping at
// every step means that a long run of digits cannot overflow: 9999999 ends as 1048576.
template <typename Ch>
size_t ReadCount(const Ch*& f) {
    size_t v = 0;
    for (; *f >= Ch('0') && *f <= Ch('9'); ++f) {
        v = v * 10 + static_cast<size_t>(*f - Ch('0'));
        if (v > kFieldLimit) v = kFieldLimit;
    }
    return v;
}

// Copies plain text and handles each directive in the order flags, width, precision, size, type.
// Arguments are taken from ap in exactly that order, and a wrong type in the format would shift
// all that follow.
template <typename Ch>
void Format(Out<Ch>& out, const Ch* f, va_list* ap) {
    constexpr bool kWideOut = sizeof(Ch) == sizeof(WCHAR);
    const UINT acp = GetACP();
    while (*f && !out.full) {
        if (*f != Ch('%')) {
            out.Put(*f++);
            continue;
        }
        ++f;
        Directive d;
        // Flags may come in any order and repeat.
        for (;; ++f) {
            if (*f == Ch('-'))
                d.left = true;
            else if (*f == Ch('#'))
                d.alt = true;
            else if (*f == Ch('0'))
                d.zero = true;
            else
                break;
        }
        if (*f == Ch('*')) {
            ++f;
            // Held in 64 bits so that the smallest int can be negated below without overflow. A
            // negative width means left alignment.
            int64_t w = va_arg(*ap, int);
            if (w < 0) {
                d.left = true;
                w = -w;
            }
            d.width = static_cast<size_t>(w) > kFieldLimit ? kFieldLimit : static_cast<size_t>(w);
        } else {
            d.width = ReadCount(f);
        }
        if (*f == Ch('.')) {
            ++f;
            d.hasPrec = true;
            if (*f == Ch('*')) {
                ++f;
                int p = va_arg(*ap, int);
                // A negative precision from an argument counts as none given.
                d.hasPrec = p >= 0;
                d.prec = p < 0 ? 0 : static_cast<size_t>(p) > kFieldLimit ? kFieldLimit : static_cast<size_t>(p);
            } else {
                d.prec = ReadCount(f);
            }
        }
        if (*f == Ch('h')) {
            d.size = Directive::kShort;
            ++f;
        } else if (*f == Ch('l')) {
            d.size = Directive::kLong;
            ++f;
        } else if (*f == Ch('w')) {
            d.size = Directive::kWide;
            ++f;
        } else if (f[0] == Ch('I') && f[1] == Ch('6') && f[2] == Ch('4')) {
            d.size = Directive::k64;
            f += 3;
        }
        const Ch type = *f;
        // The format ended inside a directive: nothing is written for it, and f must not move past
        // the terminator.
        if (!type) break;
        ++f;
        // "s"/"c" are the output's own width, "S"/"C" the other; "h" forces narrow, "l"/"w" wide.
        auto wideArg = [&](bool capital) {
            if (d.size == Directive::kShort) return false;
            if (d.size == Directive::kLong || d.size == Directive::kWide) return true;
            return capital ? !kWideOut : kWideOut;
        };
        switch (type) {
            case Ch('d'):
            case Ch('i'): {
                int64_t v;
                if (d.size == Directive::k64)
                    v = va_arg(*ap, long long);
                else if (d.size == Directive::kShort)
                    v = static_cast<short>(va_arg(*ap, int));
                else
                    v = va_arg(*ap, int);  // LONG is 32 bits
                // The negation is done unsigned, because the smallest 64-bit value has no positive
                // counterpart in the signed type.
                uint64_t mag = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
                EmitNumber(out, d, mag, v < 0, 10, false);
                break;
            }
            case Ch('u'):
            case Ch('x'):
            case Ch('X'): {
                uint64_t v;
                if (d.size == Directive::k64)
                    v = va_arg(*ap, unsigned long long);
                else if (d.size == Directive::kShort)
                    v = static_cast<unsigned short>(va_arg(*ap, unsigned));
                else
                    v = va_arg(*ap, unsigned);
                EmitNumber(out, d, v, false, type == Ch('u') ? 10 : 16, type == Ch('X'));
                break;
            }
            case Ch('p'): {
                Directive pd = d;
                // A precision of two digits per byte fills up with zeros: on a 64-bit system
                // 0x1234 prints as 0000000000001234.
                pd.hasPrec = true;
                pd.prec = 2 * sizeof(void*);
                EmitNumber(out, pd, reinterpret_cast<uintptr_t>(va_arg(*ap, void*)), false, 16, true);
                break;
            }
            case Ch('c'):
            case Ch('C'): {
                int v = va_arg(*ap, int);  // CHAR and WCHAR arrive promoted to int
                Directive cd = d;
                // A precision has no meaning for a single character; ".0" would otherwise suppress
                // it.
                cd.hasPrec = false;
                if (wideArg(type == Ch('C'))) {
                    const WCHAR text[2] = {static_cast<WCHAR>(v), 0};
                    // Character 0 writes nothing at all, not even the padding of its width.
                    if (text[0]) EmitField(out, cd, text, acp);
                } else {
                    const char text[2] = {static_cast<char>(v), 0};
                    if (text[0]) EmitField(out, cd, text, acp);
                }
                break;
            }
            case Ch('s'):
            case Ch('S'): {
                const void* p = va_arg(*ap, const void*);
                if (wideArg(type == Ch('S')))
                    EmitField(out, d, p ? static_cast<const WCHAR*>(p) : u"(null)", acp);
                else
                    EmitField(out, d, p ? static_cast<const char*>(p) : "(null)", acp);
                break;
            }
            default:  // "%%", and an unknown directive gives its letter
                // Takes no argument and ignores flags and width, so "%5%" gives a plain percent
                // sign.
                out.Put(type);
                break;
        }
    }
}

template <typename Ch>
int Run(Ch* buf, size_t cap, const Ch* fmt, va_list args) {
    va_list ap;
    // Format takes a pointer to the list, and where va_list is an array type the parameter args
    // has decayed to a pointer, so its address would have the wrong type. A local copy works
    // everywhere.
    va_copy(ap, args);
    Out<Ch> out{buf, cap};
    Format(out, fmt, &ap);
    va_end(ap);
    buf[out.n] = 0;
    // The count leaves out the terminator. Output that was cut short returns what was written, not
    // an error: "abcdef" with room for 4 returns 3.
    return static_cast<int>(out.n);
}

// Serves the variants that are given a size, counted in characters with the terminator. Bad
// arguments give -1, and a missing format still leaves an empty string in the buffer.
template <typename Ch>
int Bounded(Ch* dest, int cch, const Ch* fmt, va_list args) {
    if (!dest || cch <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    if (!fmt) {
        dest[0] = 0;
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    return Run(dest, static_cast<size_t>(cch), fmt, args);
}

// Serves the variants without a size: the caller's buffer must have room for everything the format
// can produce, up to 1024 characters with the terminator. Bad arguments give 0 here, not -1.
template <typename Ch>
int Capped(Ch* out, const Ch* fmt, va_list args) {
    if (!out) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (!fmt) {
        out[0] = 0;
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return Run(out, kWsprintfLimit, fmt, args);
}

}  // namespace

WINPLAT_API int WINAPI wvsprintfW(LPWSTR lpOut, LPCWSTR lpFmt, va_list arglist) {
    return Capped(lpOut, lpFmt, arglist);
}
WINPLAT_API int WINAPI wvsprintfA(LPSTR lpOut, LPCSTR lpFmt, va_list arglist) { return Capped(lpOut, lpFmt, arglist); }
WINPLAT_API int WINAPI wvnsprintfW(PWSTR pszDest, int cchDest, PCWSTR pszFmt, va_list arglist) {
    return Bounded(pszDest, cchDest, pszFmt, arglist);
}
WINPLAT_API int WINAPI wvnsprintfA(PSTR pszDest, int cchDest, PCSTR pszFmt, va_list arglist) {
    return Bounded(pszDest, cchDest, pszFmt, arglist);
}

// The variadic entries wrap their arguments in a va_list and share the code of the wv forms. They
// use the C calling convention, because only the caller knows how many arguments it passed.
WINPLAT_API int WINAPIV wsprintfW(LPWSTR lpOut, LPCWSTR lpFmt, ...) {
    va_list ap;
    va_start(ap, lpFmt);
    int r = Capped(lpOut, lpFmt, ap);
    va_end(ap);
    return r;
}
WINPLAT_API int WINAPIV wsprintfA(LPSTR lpOut, LPCSTR lpFmt, ...) {
    va_list ap;
    va_start(ap, lpFmt);
    int r = Capped(lpOut, lpFmt, ap);
    va_end(ap);
    return r;
}
WINPLAT_API int WINAPIV wnsprintfW(PWSTR pszDest, int cchDest, PCWSTR pszFmt, ...) {
    va_list ap;
    va_start(ap, pszFmt);
    int r = Bounded(pszDest, cchDest, pszFmt, ap);
    va_end(ap);
    return r;
}
WINPLAT_API int WINAPIV wnsprintfA(PSTR pszDest, int cchDest, PCSTR pszFmt, ...) {
    va_list ap;
    va_start(ap, pszFmt);
    int r = Bounded(pszDest, cchDest, pszFmt, ap);
    va_end(ap);
    return r;
}
