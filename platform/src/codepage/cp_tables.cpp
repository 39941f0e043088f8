#include "cp_tables.h"

#include <iconv.h>

#include <initializer_list>
#include <memory>
#include <utility>

namespace plat {
namespace {

struct PageSource {
    UINT codePage;
    std::initializer_list<const char*> iconvNames;
    std::initializer_list<std::pair<BYTE, BYTE>> leadRanges;
    // Bytes the host's table leaves out but the real system maps (each to one character).
    std::initializer_list<std::pair<BYTE, char16_t>> extraSingles;
    // Lead bytes whose pairs duplicate characters found elsewhere; used for encoding only when
    // the character has no other code.
    std::initializer_list<BYTE> deferredLeads;
    char16_t wideDefault;
    // A single-byte page that is Latin-1 but for 0x80 to 0x9F: those 32 characters, the host's
    // converter not needed (opening it costs a process more than the whole table).
    const char16_t* c1 = nullptr;
};

const PageSource kPage1252{
    1252,
    {"CP1252", "WINDOWS-1252"},
    {},
    {{0x81, 0x0081}, {0x8D, 0x008D}, {0x8F, 0x008F}, {0x90, 0x0090}, {0x9D, 0x009D}},
    {},
    u'?',
    u"\x20AC\x0081\x201A\x0192\x201E\x2026\x2020\x2021\x02C6\x2030\x0160\x2039\x0152\x008D\x017D\x008F"
    u"\x0090\x2018\x2019\x201C\x201D\x2022\x2013\x2014\x02DC\x2122\x0161\x203A\x0153\x009D\x017E\x0178"};
// Windows-31J. Pairs with lead 0xED/0xEE are the NEC-selected copies of the IBM extensions;
// a character is encoded with its IBM (0xFA-0xFC) or JIS code instead.
const PageSource kPage932{932,
                          {"CP932", "WINDOWS-31J"},
                          {{0x81, 0x9F}, {0xE0, 0xFC}},
                          {{0x80, 0x0080}, {0xA0, 0xF8F0}, {0xFD, 0xF8F1}, {0xFE, 0xF8F2}, {0xFF, 0xF8F3}},
                          {0xED, 0xEE},
                          u'\x30FB'};
const PageSource kPage437{437, {"IBM437", "CP437"}, {}, {}, {}, u'?'};

struct Iconv {
    iconv_t cd = reinterpret_cast<iconv_t>(-1);
    ~Iconv() {
        if (ok()) iconv_close(cd);
    }
    bool ok() const { return cd != reinterpret_cast<iconv_t>(-1); }
    // The one UTF-16 unit these bytes decode to, or kNoChar.
    char16_t Decode(const BYTE* bytes, size_t count) {
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        char in[2] = {static_cast<char>(bytes[0]), count > 1 ? static_cast<char>(bytes[1]) : '\0'};
        unsigned char out[8];
        char* ip = in;
        size_t il = count;
        char* op = reinterpret_cast<char*>(out);
        size_t ol = sizeof out;
        if (iconv(cd, &ip, &il, &op, &ol) == static_cast<size_t>(-1) || il != 0 || sizeof out - ol != 2)
            return CodePageTable::kNoChar;
        return static_cast<char16_t>(out[0] | (out[1] << 8));
    }
};

bool IsTrail(unsigned t) { return t >= 0x40 && t <= 0xFC && t != 0x7F; }

std::unique_ptr<CodePageTable> Build(const PageSource& src) {
    Iconv cv;
    for (const char* name : src.c1 ? std::initializer_list<const char*>{} : src.iconvNames) {
        cv.cd = iconv_open("UTF-16LE", name);
        if (cv.ok()) break;
    }
    if (!src.c1 && !cv.ok()) return nullptr;

    auto t = std::make_unique<CodePageTable>();
    t->codePage = src.codePage;
    t->wideDefault = src.wideDefault;
    for (auto [lo, hi] : src.leadRanges)
        for (unsigned b = lo; b <= hi; ++b) t->lead[b] = true;
    t->dbcs = src.leadRanges.size() != 0;

    for (unsigned b = 0; b < 256; ++b) {
        BYTE byte = static_cast<BYTE>(b);
        if (src.c1)
            t->single[b] = b >= 0x80 && b < 0xA0 ? src.c1[b - 0x80] : static_cast<char16_t>(b);
        else
            t->single[b] = t->lead[b] ? CodePageTable::kNoChar : cv.Decode(&byte, 1);
    }
    for (auto [byte, ch] : src.extraSingles)
        if (t->single[byte] == CodePageTable::kNoChar && !t->lead[byte]) t->single[byte] = ch;

    t->codes.assign(0x10000, CodePageTable::kNoCode);
    for (unsigned b = 0; b < 256; ++b)
        if (t->single[b] != CodePageTable::kNoChar && t->codes[t->single[b]] == CodePageTable::kNoCode)
            t->codes[t->single[b]] = static_cast<uint16_t>(b);

    if (t->dbcs) {
        t->pairs.assign(0x10000, 0);
        for (unsigned l = 0; l < 256; ++l) {
            if (!t->lead[l]) continue;
            for (unsigned tr = 0; tr < 256; ++tr) {
                if (!IsTrail(tr)) continue;
                BYTE pair[2] = {static_cast<BYTE>(l), static_cast<BYTE>(tr)};
                char16_t ch = cv.Decode(pair, 2);
                if (ch != CodePageTable::kNoChar && ch != 0) t->pairs[l * 256 + tr] = ch;
            }
        }
        // Lowest code wins, deferred lead bytes last.
        for (int pass = 0; pass < 2; ++pass) {
            for (unsigned l = 0; l < 256; ++l) {
                if (!t->lead[l]) continue;
                bool deferred = false;
                for (BYTE d : src.deferredLeads) deferred = deferred || d == l;
                if (deferred != (pass == 1)) continue;
                for (unsigned tr = 0; tr < 256; ++tr) {
                    char16_t ch = t->pairs[l * 256 + tr];
                    if (ch != 0 && t->codes[ch] == CodePageTable::kNoCode)
                        t->codes[ch] = static_cast<uint16_t>(l * 256 + tr);
                }
            }
        }
    }
    return t;
}

const CodePageTable* Cached(const PageSource& src) {
    try {
        return Build(src).release();  // lives for the process
    } catch (...) {
        return nullptr;
    }
}

}  // namespace

const CodePageTable* GetCodePageTable(UINT codePage) {
    // Each page is built on its first use; static initialisation makes that thread-safe.
    switch (codePage) {
        case 1252: {
            static const CodePageTable* t = Cached(kPage1252);
            return t;
        }
        case 932: {
            static const CodePageTable* t = Cached(kPage932);
            return t;
        }
        case 437: {
            static const CodePageTable* t = Cached(kPage437);
            return t;
        }
        default: return nullptr;
    }
}

}  // namespace plat
