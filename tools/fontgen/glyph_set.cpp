// The glyph set of the double-byte fonts: every character code page 932 decodes from its single bytes
// and its double-byte rows (lead bytes 0x81-0x9F and 0xE0-0xFC), less the control codes, U+0080 and the
// private-use values, in runs of consecutive Unicode values. The handles are the Unicode values.
#include <cstring>
#include <set>

#include "fontgen.h"
#include "win/codepage.h"
#include "win/engine.h"

namespace fontgen {
namespace {

bool Printable(char16_t c) {
    if (c < 0x20 || c == 0x7F || c == 0x80) return false;
    if ((c >= 0xE000 && c <= 0xE757) || (c >= 0xF8F0 && c <= 0xF8F3)) return false;  // user-defined areas
    if (c >= 0xD800 && c <= 0xDFFF) return false;
    return true;
}

// One code decoded alone; 0 when the page does not define it as one character.
char16_t Decode(const unsigned char* bytes, int n) {
    WCHAR out[4];
    int got = MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, reinterpret_cast<LPCCH>(bytes), n, out, 4);
    return got == 1 ? out[0] : 0;
}

bool IsLead(int b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

void Put32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
    for (int k = 0; k < 4; ++k) v[at + static_cast<size_t>(k)] = static_cast<uint8_t>(x >> (8 * k));
}

}  // namespace

namespace {
std::set<char16_t> DecodedSet() {
    std::set<char16_t> set;
    for (int b = 0; b < 0x100; ++b) {
        if (IsLead(b)) continue;
        unsigned char one = static_cast<unsigned char>(b);
        char16_t c = Decode(&one, 1);
        if (c && Printable(c)) set.insert(c);
    }
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
        if (!IsLead(lead)) continue;
        for (int trail = 0x40; trail <= 0xFC; ++trail) {
            if (trail == 0x7F) continue;
            unsigned char two[2] = {static_cast<unsigned char>(lead), static_cast<unsigned char>(trail)};
            char16_t c = Decode(two, 2);
            if (c && Printable(c)) set.insert(c);
        }
    }
    return set;
}
}  // namespace

bool BuildRepertoire(std::vector<std::pair<uint16_t, uint16_t>>& excluded, std::string& error) {
    const std::set<char16_t> set = DecodedSet();
    if (set.empty()) {
        error = "code page 932 decodes nothing";
        return false;
    }
    excluded.clear();
    uint32_t next = 0;  // the first code unit not yet covered
    for (char16_t c : set) {
        if (c > next) excluded.push_back({static_cast<uint16_t>(next), static_cast<uint16_t>(c - 1)});
        next = static_cast<uint32_t>(c) + 1;
    }
    if (next <= 0xFFFF) excluded.push_back({static_cast<uint16_t>(next), 0xFFFF});
    return true;
}

bool BuildGlyphSet(std::vector<uint8_t>& out, uint32_t& glyphs, uint32_t& runs, std::string& error) {
    const std::set<char16_t> set = DecodedSet();
    if (set.empty()) {
        error = "code page 932 decodes nothing";
        return false;
    }
    struct Run {
        char16_t low;
        uint16_t count;
    };
    std::vector<Run> list;
    for (char16_t c : set) {
        if (!list.empty() && list.back().low + list.back().count == c && list.back().count < 0xFFFF)
            ++list.back().count;
        else
            list.push_back({c, 1});
    }
    glyphs = static_cast<uint32_t>(set.size());
    runs = static_cast<uint32_t>(list.size());

    // FD_GLYPHSET as this build lays it out: the header, cRuns WCRUN records, then the handles run by
    // run. The size field covers the header and the runs. A run's stored phg is the offset of its
    // handles in the resource; the reader points it at its own copy.
    const size_t header = offsetof(FD_GLYPHSET, awcrun);
    const size_t runBytes = sizeof(WCRUN) * list.size();
    out.assign(header + runBytes + sizeof(HGLYPH) * set.size(), 0);
    Put32(out, 0, static_cast<uint32_t>(header + runBytes));
    Put32(out, 4, GS_UNICODE_HANDLES);
    Put32(out, 8, glyphs);
    Put32(out, 12, runs);
    size_t handle = header + runBytes;
    for (size_t k = 0; k < list.size(); ++k) {
        WCRUN run{};
        run.wcLow = list[k].low;
        run.cGlyphs = list[k].count;
        run.phg = reinterpret_cast<HGLYPH*>(static_cast<uintptr_t>(handle));
        std::memcpy(out.data() + header + k * sizeof(WCRUN), &run, sizeof run);
        for (uint16_t g = 0; g < list[k].count; ++g) {
            Put32(out, handle, static_cast<uint32_t>(list[k].low + g));
            handle += sizeof(HGLYPH);
        }
    }
    return true;
}

}  // namespace fontgen
