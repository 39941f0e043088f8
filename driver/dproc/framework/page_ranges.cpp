// Page-range texts of the per-page settings and the Layout page: checked, tested for pages that two
// entries claim at once, and rewritten sorted and merged.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>
#include <vector>

#include "framework/framework.h"
#include "model_data.h"
#include "per_page_records.h"
#include "proc_state.h"
#include "win/memory.h"
#include "win/strings.h"

namespace {

// Both limits are shared by every check below: the first bounds a single page number, the second
// the sum of pages over all ranges checked together.
LONG g_maxPage = 9999, g_maxTotal = 9999;

// Offsets of the per-page entry's members that the checks read and write.
constexpr size_t kPageTextChars = sizeof(ISPerPage::szPageNumber) / sizeof(WCHAR),
                 kPrintTypeAt = offsetof(ISPerPage, nPrintType), kPaperSourceAt = offsetof(ISPerPage, nPaperSource),
                 kTabFlagAt = offsetof(ISPerPage, fgUseTabPaper);

bool IsDigit(WCHAR c) { return c >= u'0' && c <= u'9'; }

// The code of the first character of [p, end) outside the allowed set: 10 for ',', 11 for '-', 9 else.
LONG CheckPageChars(const WCHAR* p, const WCHAR* end, bool allowDash, bool allowComma) {
    // The text is judged from the left and the first refused character decides the code; with both
    // flags off, even a dash or a comma ends the scan.
    for (; p < end; ++p) {
        if (IsDigit(*p) || (allowDash && *p == u'-') || (allowComma && *p == u',')) continue;
        return *p == u',' ? PAGE_RANGE_EMPTY_ELEMENT : *p == u'-' ? PAGE_RANGE_SECOND_DASH : PAGE_RANGE_BAD_CHAR;
    }
    return PAGE_RANGE_OK;
}

// One page number of [p, end).
LONG CheckPageNumber(const WCHAR* p, const WCHAR* end, LONG* pNumber) {
    // The empty piece has to be caught first, because the tests below read the first character. A
    // leading zero is refused too, so "0" and "07" both give PAGE_RANGE_ZERO.
    if (p == end) return PAGE_RANGE_EMPTY_NUMBER;
    if (LONG code = CheckPageChars(p, end, false, false)) return code;
    if (*p == u'0') return PAGE_RANGE_ZERO;
    LONGLONG n = 0;
    // The value is held at 0x7FFFFFFF after each digit, so a long row of digits cannot overflow
    // and still fails any lower limit.
    for (; p < end; ++p) n = std::min<LONGLONG>(n * 10 + (*p - u'0'), 0x7FFFFFFFLL);
    if (n > g_maxPage) return PAGE_RANGE_ABOVE_MAXIMUM;
    *pNumber = static_cast<LONG>(n);
    return PAGE_RANGE_OK;
}

// The conflict rules know three print classes: kind 0 becomes 1, kind 4 becomes 3 and all other
// kinds become 2.
LONG PrintKindClass(LONG kind) { return kind == 0 ? 1 : kind == 4 ? 3 : 2; }
// Sources 1001 to 1005 form class 2 and all others class 1, so the 0x7FFF that
// NormalizePageRangeText passes counts as class 1.
LONG PaperSourceClass(LONG source) { return source >= 1001 && source <= 1005 ? 2 : 1; }

// Each row is one overlap that counts as a conflict under setting 2: print class of a, print class
// of b, source class of a, source class of b. The row that starts with 255 ends the walk, so a new
// row has to go before it.
constexpr BYTE kConflictTable[][4] = {{2, 1, 1, 1}, {2, 2, 2, 2}, {2, 2, 1, 1}, {1, 1, 2, 2},  {1, 1, 1, 1},
                                      {1, 2, 1, 1}, {3, 3, 2, 2}, {3, 3, 1, 1}, {255, 0, 0, 0}};

bool Conflicts(const PageRange& a, const PageRange& b) {
    const ModelData* model = ProcModel();
    const LONG setting = model ? model->PPS_TabPaperSetting : 0;
    const LONG ka = PrintKindClass(a.nPrintKind), kb = PrintKindClass(b.nPrintKind);
    const LONG sa = PaperSourceClass(a.nPaperSource), sb = PaperSourceClass(b.nPaperSource);
    // Settings 0 and 1, and a missing model, let two ranges share a page as long as their print
    // class or their source class differs.
    if (setting == 0 || setting == 1) return ka == kb && sa == sb;
    if (setting == 2) {
        bool listed = false;
        for (const BYTE* row = kConflictTable[0]; row[0] != 255; row += 4)
            listed = listed || (row[0] == ka && row[1] == kb && row[2] == sa && row[3] == sb);
        // Two tab-paper ranges may share a page even when their row is listed, unless one of them
        // has print class 2.
        return listed && !(a.bTabPaper && b.bTabPaper && ka != 2 && kb != 2);
    }
    // Under any other setting every overlap is a conflict.
    return true;
}

bool Before(const PageRange& a, const PageRange& b) {
    return a.nFirst != b.nFirst ? a.nFirst < b.nFirst : a.nLast < b.nLast;
}

// The overlapping and adjacent ranges of a sorted list joined (from the end towards the start).
void MergeSorted(std::vector<PageRange>& list) {
    for (size_t i = list.size(); i-- > 1;) {
        PageRange& a = list[i - 1];
        const PageRange& b = list[i];
        // The + 1 joins neighbours as well: 1-3 and 4-6 become 1-6, while 1-3 and 5 stay apart
        // because 5 > 4. The sum is made in 64 bits so that a last page of 0x7FFFFFFF does not
        // overflow.
        if (static_cast<LONGLONG>(b.nFirst) > static_cast<LONGLONG>(a.nLast) + 1) continue;
        a.nFirst = std::min(a.nFirst, b.nFirst);
        a.nLast = std::max(a.nLast, b.nLast);
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

// Code 5 with the pages claimed twice, or 0; 12 when there are more pages than the total allows.
LONG CheckLists(std::vector<PageRange> all, WCHAR** pConflict) {
    // The list came by value, so sorting it here leaves the caller's order alone.
    std::sort(all.begin(), all.end(), Before);
    std::vector<PageRange> both;
    for (size_t i = 0; i < all.size(); ++i)
        for (size_t j = i + 1; j < all.size(); ++j) {
            const PageRange &a = all[i], &b = all[j];
            if (a.nLast < b.nFirst || b.nLast < a.nFirst || !Conflicts(a, b)) continue;
            // The shared part runs from the larger first page to the smaller last page: 1-5 and
            // 3-8 give 3-5. Kind, source and tab stay 0 because only the pages are printed into
            // the text.
            both.push_back({std::max(a.nFirst, b.nFirst), std::min(a.nLast, b.nLast), 0, 0, 0});
        }
    if (!both.empty()) {
        std::sort(both.begin(), both.end(), Before);
        MergeSorted(both);
        WCHAR text[PAGE_RANGE_TEXT_CHARS];
        // When the shared pages do not fit the text, the caller gets the format code in place of
        // PAGE_RANGE_CONFLICT and no text.
        if (LONG code = FormatPageRanges(both.data(), static_cast<LONG>(both.size()), text, PAGE_RANGE_TEXT_CHARS))
            return code;
        if (pConflict) {
            *pConflict = DupString(text);
            if (!*pConflict) return PAGE_RANGE_NO_MEMORY;
        }
        return PAGE_RANGE_CONFLICT;
    }
    LONGLONG total = 0;
    // Ranges that overlap without conflict are each counted in full, so a page used by two of them
    // adds two to the total.
    for (const PageRange& r : all) total += static_cast<LONGLONG>(r.nLast) - r.nFirst + 1;
    return total > g_maxTotal ? PAGE_RANGE_TOO_MANY : PAGE_RANGE_OK;
}

LONG Parse(const WCHAR* text, LONG kind, LONG source, LONG tab, std::vector<PageRange>& out) {
    LONG count = 0;
    PageRange records[PAGE_RANGE_TEXT_CHARS];
    const LONG code = ParsePageRanges(text, kind, source, tab, records, PAGE_RANGE_TEXT_CHARS, &count);
    // Ranges are appended only when the whole text parsed, so a failure leaves the list as it was.
    if (code == PAGE_RANGE_OK) out.insert(out.end(), records, records + count);
    return code;
}

}  // namespace

void SetPageRangeLimits(LONG maxPage, LONG maxTotal) {
    g_maxPage = maxPage;
    g_maxTotal = maxTotal;
}

LONG ParsePageRanges(const WCHAR* text, LONG kind, LONG source, LONG tab, PageRange* out, LONG capacity, LONG* pCount) {
    if (!text || !out || !pCount) return PAGE_RANGE_MISSING;
    *pCount = 0;
    const WCHAR* end = text + lstrlenW(text);
    // An empty text succeeds with no ranges; the two public checks below turn an empty list into
    // PAGE_RANGE_MISSING themselves.
    if (text == end) return PAGE_RANGE_OK;
    // Characters are checked over the whole text first, so "1,,a" reports the bad character and
    // not the empty element.
    if (LONG code = CheckPageChars(text, end, true, true)) return code;
    for (const WCHAR* p = text; p < end;) {
        if (*p == u',') return PAGE_RANGE_EMPTY_ELEMENT;
        const WCHAR* stop = p;
        while (stop < end && *stop != u',') ++stop;
        // A tab-paper entry names exactly one page, so even the trailing comma of "5," is refused.
        if (tab && stop < end) return PAGE_RANGE_TAB_PAPER;
        const WCHAR* dash = p;
        while (dash < stop && *dash != u'-') ++dash;
        if (tab && dash < stop) return PAGE_RANGE_TAB_PAPER;
        LONG a = 0, b = 0;
        // Without a dash the first number runs to the comma or the end. "-5" and "5-" both give
        // PAGE_RANGE_EMPTY_NUMBER, and "1-2-3" fails on the second dash because the part after the
        // first one may hold digits only.
        if (LONG code = CheckPageNumber(p, dash, &a)) return code;
        b = a;
        if (dash < stop)
            if (LONG code = CheckPageNumber(dash + 1, stop, &b)) return code;
        if (*pCount >= capacity) return PAGE_RANGE_NO_MEMORY;
        // A reversed range is accepted and turned round: "8-3" is stored as 3-8.
        out[(*pCount)++] = {std::min(a, b), std::max(a, b), kind, source, tab};
        p = stop < end ? stop + 1 : stop;  // a trailing comma ends the text
    }
    return PAGE_RANGE_OK;
}

LONG FormatPageRanges(const PageRange* ranges, LONG count, WCHAR* text, LONG capacity) {
    if (!text || capacity <= 0 || (count > 0 && !ranges)) return PAGE_RANGE_MISSING;
    std::vector<WCHAR> out;
    for (LONG i = 0; i < count; ++i) {
        WCHAR piece[32];
        const WCHAR* format = ranges[i].nFirst != ranges[i].nLast ? (i ? u",%d-%d" : u"%d-%d") : (i ? u",%d" : u"%d");
        const int n = wnsprintfW(piece, 16, format, ranges[i].nFirst, ranges[i].nLast);
        // The >= keeps one place for the terminator: "1-3,5-7" has 7 characters and needs a
        // capacity of 8.
        if (n <= 0 || n >= 15 || out.size() + static_cast<size_t>(n) >= static_cast<size_t>(capacity))
            return PAGE_RANGE_FORMAT_FAILED;
        out.insert(out.end(), piece, piece + n);
    }
    // The caller's buffer is touched only after every piece has fitted, so a failure leaves it
    // unchanged.
    if (!out.empty()) std::memcpy(text, out.data(), out.size() * sizeof(WCHAR));
    text[out.size()] = 0;
    return PAGE_RANGE_OK;
}

LONG NormalizePageRangeText(WCHAR* text, WCHAR** pConflict) {
    if (pConflict) *pConflict = nullptr;
    if (!text) return PAGE_RANGE_MISSING;
    try {
        std::vector<PageRange> list;
        // All ranges get the same kind and source and no tab flag, so any overlap inside the text
        // is a conflict: "1-5,3" is refused with "3" as the conflict text.
        if (LONG code = Parse(text, 0, 0x7FFF, 0, list)) return code;
        if (list.empty()) return PAGE_RANGE_MISSING;
        if (LONG code = CheckLists(list, pConflict)) return code;
        std::sort(list.begin(), list.end(), Before);
        // Overlaps have been refused by now, so this only joins neighbours: "7,1-3,4" is sorted to
        // 1-3, 4, 7 and written back as "1-4,7".
        MergeSorted(list);
        WCHAR out[PAGE_RANGE_TEXT_CHARS];
        if (LONG code = FormatPageRanges(list.data(), static_cast<LONG>(list.size()), out, PAGE_RANGE_TEXT_CHARS))
            return code;
        lstrcpynW(text, out, PAGE_RANGE_TEXT_CHARS);
        return PAGE_RANGE_OK;
    } catch (const std::bad_alloc&) {
        return PAGE_RANGE_NO_MEMORY;
    }
}

LONG ValidatePerPageRanges(BYTE* entries, LONG count, WCHAR** pConflict) {
    if (pConflict) *pConflict = nullptr;
    if (!entries || count <= 0) return PAGE_RANGE_MISSING;
    try {
        std::vector<std::vector<PageRange>> lists(static_cast<size_t>(count));
        std::vector<PageRange> all;
        for (LONG i = 0; i < count; ++i) {
            BYTE* e = entries + static_cast<size_t>(i) * PER_PAGE_ENTRY_BYTES;
            // The extra zeroed character ends the text even when the entry's field is filled to
            // its last character.
            WCHAR text[kPageTextChars + 1] = {};
            std::memcpy(text, e, kPageTextChars * sizeof(WCHAR));
            LONG kind, source, tab;
            std::memcpy(&kind, e + kPrintTypeAt, 4);
            std::memcpy(&source, e + kPaperSourceAt, 4);
            std::memcpy(&tab, e + kTabFlagAt, 4);
            if (LONG code = Parse(text, kind, source, tab, lists[static_cast<size_t>(i)])) return code;
            if (lists[static_cast<size_t>(i)].empty()) return PAGE_RANGE_MISSING;
            std::sort(lists[static_cast<size_t>(i)].begin(), lists[static_cast<size_t>(i)].end(), Before);
            all.insert(all.end(), lists[static_cast<size_t>(i)].begin(), lists[static_cast<size_t>(i)].end());
        }
        // The ranges of all entries are checked together, since a conflict or too high a total can
        // arise between entries that are each valid alone.
        if (LONG code = CheckLists(all, pConflict)) return code;
        // Every text is written only when all of them can be.
        std::vector<std::vector<WCHAR>> texts(static_cast<size_t>(count), std::vector<WCHAR>(kPageTextChars));
        for (LONG i = 0; i < count; ++i) {
            std::vector<PageRange>& list = lists[static_cast<size_t>(i)];
            MergeSorted(list);
            if (LONG code = FormatPageRanges(list.data(), static_cast<LONG>(list.size()),
                                             texts[static_cast<size_t>(i)].data(), kPageTextChars))
                return code;
        }
        // The whole field is copied, zeros included, so nothing of a longer old text stays behind
        // the new one.
        for (LONG i = 0; i < count; ++i)
            std::memcpy(entries + static_cast<size_t>(i) * PER_PAGE_ENTRY_BYTES, texts[static_cast<size_t>(i)].data(),
                        kPageTextChars * sizeof(WCHAR));
        return PAGE_RANGE_OK;
    } catch (const std::bad_alloc&) {
        return PAGE_RANGE_NO_MEMORY;
    }
}
