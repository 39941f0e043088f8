// MultiByteToWideChar / WideCharToMultiByte and the machine's ANSI and OEM pages.
#include <atomic>
#include <climits>
#include <cstring>

#include "cp_tables.h"
#include "win/codepage.h"
#include "win/errors.h"

namespace {

// Both conversions take the same path: reject bad arguments, let Resolve turn the page number into
// a kind and perhaps a table, check the flags that kind allows, then walk the input one character
// at a time into a Sink. The Sink either writes or merely counts, so measuring and converting
// share one loop and agree on the length. Failures go through Fail, which sets the last error and
// gives 0. The one piece of changeable state is this atomic ANSI page number, read by the CP_ACP
// family and the OEM lookup and replaced by PlatSetAnsiCodePage.
std::atomic<UINT> g_ansiCodePage{1252};

// Table pages go through CodePageTable lookups, while UTF-8 and the symbol page are computed and
// need no table.
enum class Kind { Table, Utf8, Symbol };

struct Page {
    Kind kind = Kind::Table;
    // Set for Kind::Table and null for the other kinds, so test the kind before following it. The
    // table lives as long as the process and is not freed here.
    const plat::CodePageTable* table = nullptr;
};

// The OEM page follows the ANSI page: 932 serves as both, and 1252 pairs with 437.
UINT OemFor(UINT ansi) { return ansi == 932 ? 932 : 437; }

// Aliases are replaced by a real number first, so the tests below see the page they stand for. The
// result is false when no table can be had for the number, and callers report that as an invalid
// parameter.
bool Resolve(UINT codePage, Page& page) {
    switch (codePage) {
        case CP_ACP:
        case CP_THREAD_ACP:  // no per-thread locale here: the thread's page is the process's
            codePage = g_ansiCodePage.load();
            break;
        case CP_OEMCP: codePage = OemFor(g_ansiCodePage.load()); break;
        default: break;
    }
    if (codePage == CP_UTF8) {
        page.kind = Kind::Utf8;
        return true;
    }
    if (codePage == CP_SYMBOL) {
        page.kind = Kind::Symbol;
        return true;
    }
    page.kind = Kind::Table;
    // The first request for a page builds its table, so this call can be far slower than later
    // ones.
    page.table = plat::GetCodePageTable(codePage);
    return page.table != nullptr;
}

int Fail(DWORD error) {
    SetLastError(error);
    return 0;
}

// Collects output; with no buffer it only counts. A group (a surrogate pair, the two bytes of a
// double-byte character) is written whole or not at all.
template <typename T>
struct Sink {
    T* buf;
    // Zero selects counting, and buf is then not touched, so it may be null.
    size_t cap;
    size_t count = 0;
    // Once set, the conversion loops stop and the call fails, even if a shorter character later in
    // the input would still have fitted.
    bool overflow = false;

    // With cap 3 and count 2, a group of two gives 4 > 3: nothing is written, count stays 2 and
    // overflow is set.
    bool Put(const T* units, size_t n) {
        if (cap == 0) {
            count += n;
            return true;
        }
        if (count + n > cap) {
            overflow = true;
            return false;
        }
        for (size_t i = 0; i < n; ++i) buf[count + i] = units[i];
        count += n;
        return true;
    }
    bool Put(T unit) { return Put(&unit, 1); }
};

// Must agree with the trail range used to build the pair tables. It decides how many bytes an
// unassigned pair consumes.
bool IsTrailByte(unsigned b) { return b >= 0x40 && b <= 0xFC && b != 0x7F; }

// Length of the well-formed UTF-8 sequence starting at s (at most n bytes) and its code point;
// 0 when ill-formed, with *bad set to the length of the maximal ill-formed prefix (at least 1).
size_t DecodeUtf8(const unsigned char* s, size_t n, uint32_t& cp, size_t& bad) {
    unsigned b = s[0];
    // Even a bad first byte consumes one byte, so the caller's loop moves forward on any input.
    bad = 1;
    if (b < 0x80) {
        cp = b;
        return 1;
    }
    size_t len;
    // The bounds apply to the second byte alone; later bytes take 0x80 to 0xBF. Narrowing them
    // after E0 and F0 shuts out overlong forms, after ED surrogates, and after F4 values above
    // U+10FFFF.
    unsigned lo = 0x80, hi = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
        len = 2;
        cp = b & 0x1F;
    } else if (b == 0xE0) {
        len = 3;
        cp = b & 0x0F;
        lo = 0xA0;
    } else if (b == 0xED) {
        len = 3;
        cp = b & 0x0F;
        hi = 0x9F;
    }  // no encoded surrogates
    else if (b >= 0xE1 && b <= 0xEF) {
        len = 3;
        cp = b & 0x0F;
    } else if (b == 0xF0) {
        len = 4;
        cp = b & 0x07;
        lo = 0x90;
    } else if (b >= 0xF1 && b <= 0xF3) {
        len = 4;
        cp = b & 0x07;
    } else if (b == 0xF4) {
        len = 4;
        cp = b & 0x07;
        hi = 0x8F;
    } else
        return 0;
    // E2 82 AC starts with cp 2, becomes 0x82 after the second byte and 0x20AC after the third. In
    // E2 82 41 the third byte fails with bad at 2, so the caller replaces two bytes once and then
    // reads 0x41 as a letter.
    for (size_t k = 1; k < len; ++k) {
        if (k >= n) return 0;
        unsigned c = s[k];
        if (c < (k == 1 ? lo : 0x80u) || c > (k == 1 ? hi : 0xBFu)) return 0;
        cp = (cp << 6) | (c & 0x3F);
        bad = k + 1;
    }
    return len;
}

}  // namespace

WINPLAT_API int WINAPI MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCCH lpMultiByteStr, int cbMultiByte,
                                           LPWSTR lpWideCharStr, int cchWideChar) {
    // Input and output may not start at the same address, since wider output would overwrite bytes
    // not yet read. A length of -1 means zero-terminated; other negative lengths and zero are
    // refused.
    if (!lpMultiByteStr || cbMultiByte == 0 || cbMultiByte < -1 || cchWideChar < 0 ||
        (cchWideChar > 0 && !lpWideCharStr) ||
        (cchWideChar > 0 && static_cast<const void*>(lpWideCharStr) == lpMultiByteStr))
        return Fail(ERROR_INVALID_PARAMETER);
    Page page;
    if (!Resolve(CodePage, page)) return Fail(ERROR_INVALID_PARAMETER);
    const bool strict = (dwFlags & MB_ERR_INVALID_CHARS) != 0;
    // Each kind accepts its own flags. This comes after Resolve, so an unknown page is reported
    // ahead of bad flags.
    switch (page.kind) {
        case Kind::Utf8:
            if (dwFlags & ~static_cast<DWORD>(MB_ERR_INVALID_CHARS)) return Fail(ERROR_INVALID_FLAGS);
            break;
        case Kind::Symbol:
            if (dwFlags != 0) return Fail(ERROR_INVALID_FLAGS);
            break;
        case Kind::Table:
            if ((dwFlags &
                 ~static_cast<DWORD>(MB_PRECOMPOSED | MB_COMPOSITE | MB_USEGLYPHCHARS | MB_ERR_INVALID_CHARS)) ||
                ((dwFlags & MB_PRECOMPOSED) && (dwFlags & MB_COMPOSITE)))
                return Fail(ERROR_INVALID_FLAGS);
            break;
    }

    const auto* s = reinterpret_cast<const unsigned char*>(lpMultiByteStr);
    // With -1 the terminator counts as input, so "abc" gives n = 4 and the output ends in a zero.
    // With an explicit length no terminator is added.
    const size_t n = cbMultiByte == -1 ? std::strlen(lpMultiByteStr) + 1 : static_cast<size_t>(cbMultiByte);
    Sink<WCHAR> out{lpWideCharStr, static_cast<size_t>(cchWideChar)};
    size_t i = 0;
    while (i < n && !out.overflow) {
        if (page.kind == Kind::Symbol) {
            unsigned b = s[i++];
            // Control codes keep their value and the rest move into the private-use area: 0x41
            // becomes 0xF041. WideCharToMultiByte subtracts the same 0xF000.
            out.Put(static_cast<WCHAR>(b < 0x20 ? b : 0xF000 + b));
        } else if (page.kind == Kind::Utf8) {
            uint32_t cp;
            size_t bad;
            size_t len = DecodeUtf8(s + i, n - i, cp, bad);
            if (len == 0) {
                if (strict) return Fail(ERROR_NO_UNICODE_TRANSLATION);
                out.Put(u'\xFFFD');
                i += bad;
            } else if (cp >= 0x10000) {
                // For U+1F600 the remainder is 0xF600: its top bits 0x3D give D83D and its low ten
                // bits 0x200 give DE00. Writing both in one Put keeps a full buffer from ending in
                // half a pair.
                cp -= 0x10000;
                WCHAR pair[2] = {static_cast<WCHAR>(0xD800 + (cp >> 10)), static_cast<WCHAR>(0xDC00 + (cp & 0x3FF))};
                out.Put(pair, 2);
                i += len;
            } else {
                out.Put(static_cast<WCHAR>(cp));
                i += len;
            }
        } else {
            const plat::CodePageTable& t = *page.table;
            unsigned b = s[i];
            if (t.lead[b]) {
                // A lead byte at the end of the input has no partner. The lookup is then skipped
                // and ch stays 0, which is also the table's mark for an unassigned pair.
                unsigned trail = i + 1 < n ? s[i + 1] : 0;
                char16_t ch = i + 1 < n ? t.Pair(static_cast<BYTE>(b), static_cast<BYTE>(trail)) : 0;
                if (ch != 0) {
                    out.Put(ch);
                    i += 2;
                    continue;
                }
                if (strict) return Fail(ERROR_NO_UNICODE_TRANSLATION);
                out.Put(t.wideDefault);
                // An unassigned pair is one character; a lead byte before a non-trail byte (or at the
                // end) stands alone, so the byte after it is read on its own.
                i += (i + 1 < n && IsTrailByte(trail)) ? 2 : 1;
            } else {
                char16_t ch = t.single[b];
                // kNoChar marks a byte without a character and must not reach the output as
                // 0xFFFF.
                if (ch == plat::CodePageTable::kNoChar) {
                    if (strict) return Fail(ERROR_NO_UNICODE_TRANSLATION);
                    ch = t.wideDefault;
                }
                out.Put(ch);
                ++i;
            }
        }
    }
    // Units that fitted before the overflow remain in the caller's buffer, though the result is 0.
    if (out.overflow) return Fail(ERROR_INSUFFICIENT_BUFFER);
    // Counting mode has no capacity to stop it, so the total is checked before it is narrowed to
    // int.
    if (out.count > static_cast<size_t>(INT_MAX)) return Fail(ERROR_INSUFFICIENT_BUFFER);
    return static_cast<int>(out.count);
}

WINPLAT_API int WINAPI WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWCH lpWideCharStr, int cchWideChar,
                                           LPSTR lpMultiByteStr, int cbMultiByte, LPCCH lpDefaultChar,
                                           LPBOOL lpUsedDefaultChar) {
    if (!lpWideCharStr || cchWideChar == 0 || cchWideChar < -1 || cbMultiByte < 0 ||
        (cbMultiByte > 0 && !lpMultiByteStr) ||
        (cbMultiByte > 0 && static_cast<const void*>(lpMultiByteStr) == lpWideCharStr))
        return Fail(ERROR_INVALID_PARAMETER);
    Page page;
    if (!Resolve(CodePage, page)) return Fail(ERROR_INVALID_PARAMETER);
    const bool strict = (dwFlags & WC_ERR_INVALID_CHARS) != 0;
    switch (page.kind) {
        case Kind::Utf8:
            if (dwFlags & ~static_cast<DWORD>(WC_ERR_INVALID_CHARS)) return Fail(ERROR_INVALID_FLAGS);
            // UTF-8 can encode any character, so a default character has no role, and asking for
            // one is an error even when the pointer is the only thing wrong.
            if (lpDefaultChar || lpUsedDefaultChar) return Fail(ERROR_INVALID_PARAMETER);
            break;
        case Kind::Symbol:
            if (dwFlags != 0) return Fail(ERROR_INVALID_FLAGS);
            break;
        case Kind::Table:
            if (dwFlags & ~static_cast<DWORD>(WC_DISCARDNS | WC_SEPCHARS | WC_DEFAULTCHAR | WC_COMPOSITECHECK |
                                              WC_NO_BEST_FIT_CHARS))
                return Fail(ERROR_INVALID_FLAGS);
            break;
    }

    size_t n = static_cast<size_t>(cchWideChar);
    // The terminator is counted here too, so it is converted with the text.
    if (cchWideChar == -1) {
        n = 0;
        while (lpWideCharStr[n]) ++n;
        ++n;
    }

    // The default character: the caller's (two bytes when it starts with a lead byte) or the page's.
    char defaults[2] = {'?', 0};
    size_t defaultLen = 1;
    if (page.kind == Kind::Table) {
        const plat::CodePageTable& t = *page.table;
        if (lpDefaultChar) {
            defaults[0] = lpDefaultChar[0];
            // The second byte is taken only if the page is double-byte and the first byte is a
            // lead byte. A lead byte followed by zero is used as a single byte, which avoids
            // putting a terminator inside the output.
            if (t.dbcs && t.lead[static_cast<BYTE>(lpDefaultChar[0])] && lpDefaultChar[1] != 0) {
                defaults[1] = lpDefaultChar[1];
                defaultLen = 2;
            }
        } else if (t.defaultCode > 0xFF) {
            // Codes above 0xFF hold the lead byte in the high half, so that half goes out first.
            defaults[0] = static_cast<char>(t.defaultCode >> 8);
            defaults[1] = static_cast<char>(t.defaultCode & 0xFF);
            defaultLen = 2;
        } else {
            defaults[0] = static_cast<char>(t.defaultCode);
        }
    }

    bool usedDefault = false;
    // Every return after this point passes through here, so the caller's flag is also set when the
    // conversion fails. The argument and flag errors above leave it untouched.
    auto finish = [&](int result) {
        if (lpUsedDefaultChar) *lpUsedDefaultChar = usedDefault ? TRUE : FALSE;
        return result;
    };

    Sink<char> out{lpMultiByteStr, static_cast<size_t>(cbMultiByte)};
    for (size_t i = 0; i < n && !out.overflow;) {
        unsigned u = lpWideCharStr[i];
        // The test on i + 1 keeps the look-ahead inside the input. A high surrogate as the last
        // unit therefore counts as lone.
        bool pair =
            u >= 0xD800 && u <= 0xDBFF && i + 1 < n && lpWideCharStr[i + 1] >= 0xDC00 && lpWideCharStr[i + 1] <= 0xDFFF;
        bool lone = !pair && u >= 0xD800 && u <= 0xDFFF;
        // A pair is consumed as one character, so on a table page it yields one default character
        // and not two.
        size_t used = pair ? 2 : 1;
        if (page.kind == Kind::Utf8) {
            uint32_t cp = u;
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            if (pair) cp = 0x10000 + ((u - 0xD800) << 10) + (lpWideCharStr[i + 1] - 0xDC00u);
            if (lone) {
                if (strict) return finish(Fail(ERROR_NO_UNICODE_TRANSLATION));
                cp = 0xFFFD;
            }
            // The lead byte carries the top bits and each later byte six more: U+20AC becomes E2
            // 82 AC. The group goes to Put whole, so a full buffer does not cut a sequence.
            char bytes[4];
            size_t k;
            if (cp < 0x80) {
                bytes[0] = static_cast<char>(cp);
                k = 1;
            } else if (cp < 0x800) {
                bytes[0] = static_cast<char>(0xC0 | (cp >> 6));
                bytes[1] = static_cast<char>(0x80 | (cp & 0x3F));
                k = 2;
            } else if (cp < 0x10000) {
                bytes[0] = static_cast<char>(0xE0 | (cp >> 12));
                bytes[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
                bytes[2] = static_cast<char>(0x80 | (cp & 0x3F));
                k = 3;
            } else {
                bytes[0] = static_cast<char>(0xF0 | (cp >> 18));
                bytes[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
                bytes[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
                bytes[3] = static_cast<char>(0x80 | (cp & 0x3F));
                k = 4;
            }
            out.Put(bytes, k);
        } else if (page.kind == Kind::Symbol) {
            // Only the control codes and the private-use block the symbol page lives in.
            if (u < 0x20)
                out.Put(static_cast<char>(u));
            else if (u >= 0xF020 && u <= 0xF0FF)
                out.Put(static_cast<char>(u - 0xF000));
            else
                return finish(Fail(ERROR_NO_UNICODE_TRANSLATION));
        } else {
            const plat::CodePageTable& t = *page.table;
            // The table has one entry for each 16-bit unit, so u is always a valid index.
            // Surrogates skip the lookup and count as having no code.
            uint16_t code = (pair || lone) ? plat::CodePageTable::kNoCode : t.codes[u];
            if (code == plat::CodePageTable::kNoCode) {
                usedDefault = true;
                out.Put(defaults, defaultLen);
            } else if (code > 0xFF) {
                char bytes[2] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
                out.Put(bytes, 2);
            } else {
                out.Put(static_cast<char>(code));
            }
        }
        i += used;
    }
    if (out.overflow || out.count > static_cast<size_t>(INT_MAX)) return finish(Fail(ERROR_INSUFFICIENT_BUFFER));
    return finish(static_cast<int>(out.count));
}

WINPLAT_API BOOL WINAPI IsDBCSLeadByteEx(UINT CodePage, BYTE TestChar) {
    Page page;
    if (!Resolve(CodePage, page)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // UTF-8 and the symbol page have no lead bytes, so they answer FALSE without setting an error.
    return page.kind == Kind::Table && page.table->dbcs && page.table->lead[TestChar] ? TRUE : FALSE;
}

WINPLAT_API BOOL WINAPI IsDBCSLeadByte(BYTE TestChar) { return IsDBCSLeadByteEx(CP_ACP, TestChar); }

WINPLAT_API UINT WINAPI GetACP(void) { return g_ansiCodePage.load(); }

WINPLAT_API UINT WINAPI GetOEMCP(void) { return OemFor(g_ansiCodePage.load()); }

WINPLAT_API BOOL WINAPI PlatSetAnsiCodePage(UINT codePage) {
    // 437 has a table but is refused as an ANSI page. Fetching the table here builds it before the
    // switch, so a page the host cannot supply leaves the old setting in place.
    if ((codePage != 1252 && codePage != 932) || !plat::GetCodePageTable(codePage)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // A conversion already running has resolved its page and finishes with it; later calls see the
    // new one.
    g_ansiCodePage.store(codePage);
    return TRUE;
}
