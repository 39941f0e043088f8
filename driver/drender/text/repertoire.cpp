// The characters the double-byte device fonts print: what code page 932 decodes, less the control codes,
// U+0080 and the user-defined areas. The table holds the complement, the ranges of code units they do
// not print, generated at build time from the same set as the fonts' glyph set.
#include <algorithm>

#include "rdr_fonts.h"

namespace {

struct Range {
    WORD low, high;
};
constexpr Range kExcluded[] = {
#include "repertoire_ranges.inc"
};
constexpr size_t kCount = sizeof kExcluded / sizeof kExcluded[0];
static_assert(kCount == 4248);
static_assert(kExcluded[0].low == 0 && kExcluded[kCount - 1].high == 0xFFFF);

// The first range from `first` whose high end reaches the code, and whether it holds it.
BOOL Printable(WORD code, const Range* first, const Range* last) {
    const Range* r = std::lower_bound(first, last, code, [](const Range& a, WORD c) { return a.high < c; });
    return (r == last || r->low > code) ? 1 : 0;
}

const Range* SplitAt0x8000() {
    return std::lower_bound(kExcluded, kExcluded + kCount, static_cast<WORD>(0x8000),
                            [](const Range& a, WORD c) { return a.low < c; });
}

}  // namespace

BOOL Rdr_CharInRepertoireLow(WORD code) {
    if (code >= 0x8000) return 0;
    return Printable(code, kExcluded, SplitAt0x8000());
}

BOOL Rdr_CharInDeviceRepertoire(WORD code) {
    if (code < 0x8000) return Rdr_CharInRepertoireLow(code);
    // A range that begins below 0x8000 and runs past it still excludes its upper part.
    const Range* split = SplitAt0x8000();
    if (split != kExcluded && (split - 1)->high >= code) return 0;
    return Printable(code, split, kExcluded + kCount);
}
