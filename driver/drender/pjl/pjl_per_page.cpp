// Per-page settings in PJL.
#include "pjl_per_page.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "model_data.h"
#include "model_lookups.h"
#include "model_values.h"
#include "pjl_job_header.h"
#include "pjl_model.h"
#include "pjl_pending.h"
#include "pjl_placeholders.h"
#include "pjl_values.h"
#include "rdr_helpers.h"
#include "rdr_pdev.h"
#include "per_page_records.h"

namespace {

// Places in a per-page item and its list head.
constexpr DWORD kPageNumberAt = offsetof(ISPerPage, szPageNumber),
                kPageNumberChars = sizeof(ISPerPage::szPageNumber) / sizeof(WCHAR);
constexpr DWORD kPrintTypeAt = offsetof(ISPerPage, nPrintType), kPaperSourceAt = offsetof(ISPerPage, nPaperSource),
                kStapleAt = offsetof(ISPerPage, nStaple), kStapleWidthAt = offsetof(ISPerPage, nStapleWidth),
                kHolePunchAt = offsetof(ISPerPage, nHolePunch);
// A page's own staple position is stored as this base plus the position's StapleMode value.
constexpr WORD kPerPageStapleBase = int{PageStaple_PPSOneStapleLTop} - int{StapleMode_OneStapleLeftTop};
// The base is derived from the first position; this holds the last one to the same distance, so
// that subtracting the base in StapleWord yields a StapleMode value at both ends.
static_assert(int{PageStaple_PPSTwoStaplesCenter} == kPerPageStapleBase + int{StapleMode_TwoStaplesCenter});
// A page's print kinds the tab sheets are counted by: a blank sheet, a blank sheet in front.
constexpr LONG kBlankSheet = PagePrintType_PPSPrintType_Blank, kBlankFront = PagePrintType_PPSInsertBlankFront;
constexpr DWORD kStapleEndAt = offsetof(ISPerPage, fgStapleEnd), kUseTabPaperAt = offsetof(ISPerPage, fgUseTabPaper),
                kTabTextAt = offsetof(ISPerPage, TabText), kSheetCountAt = offsetof(ISPerPage, nPPSInsertPageNum),
                kEntryPaperAt = offsetof(ISPerPage, nPPSEntryNameIndex);
constexpr DWORD kHeadCountAt = offsetof(PerPageList, dwCount), kHeadItemsAt = offsetof(PerPageList, pEntries);
constexpr DWORD kHeadSize = sizeof(PerPageList);
constexpr DWORD kTabSetsAt = offsetof(PerPageList, TabPaper1);
// TabWord steps by this size from TabPaper1 to reach set 2, so the second tab set must directly
// follow the first in PerPageList.
constexpr DWORD kTabSetSize = sizeof(PerPageList::TabPaper1);
// An item with this tray value takes the job's default source; see ItemTray.
constexpr LONG kSourceTray = 0x7FFF;

// Copies the value out instead of casting the pointer, because the items and the head are handled
// as plain byte buffers and a cast would bring in alignment and aliasing rules.
template <typename T>
T At(const BYTE* p, DWORD offset) {
    T v;
    std::memcpy(&v, p + offset, sizeof v);
    return v;
}

// One page range of one item: item is the index of the item and index the place of the range in
// its text. first and last stay as typed and drive the sorting, while adjFirst and adjLast are
// shifted by Renumber and are what gets printed. result starts as the print type and becomes 1 for
// a sheet that Renumber counts as a tab sheet.
struct Range {
    LONG printType;
    DWORD result;
    bool tabText;
    LONG tabSet;
    DWORD item;
    DWORD index;
    LONG first, last, adjFirst, adjLast;
};

// Orders ranges on the same pages: a blank in front comes before the page's own settings, a blank
// sheet after them.
int TypeClass(LONG t) { return t == kBlankFront ? 0 : (t != kBlankSheet ? 1 : 2); }

// Sorts by last page before first page, so 3-4 comes ahead of 1-10. Item and index break the
// remaining ties, which makes the order complete and the result of std::sort repeatable.
bool Before(const Range* a, const Range* b) {
    if (a->last != b->last) return a->last < b->last;
    if (a->first != b->first) return a->first < b->first;
    if (TypeClass(a->printType) != TypeClass(b->printType)) return TypeClass(a->printType) < TypeClass(b->printType);
    if (a->item != b->item) return a->item < b->item;
    return a->index < b->index;
}

// Returns 0 when no digit follows the blanks. Once the value has passed PPS_PAGE_MAX further
// digits are consumed but no longer added, so a very long number ends up at the maximum instead of
// growing on.
LONG ParseNumber(const char*& p) {
    while (*p == ' ') ++p;
    LONG v = 0;
    while (*p >= '0' && *p <= '9') {
        if (v <= PPS_PAGE_MAX) v = v * 10 + (*p - '0');
        ++p;
    }
    return v > PPS_PAGE_MAX ? PPS_PAGE_MAX : v;
}

// Comma-separated "n" and "a-b" fields into (first, last) pairs; empty fields skipped.
void ParsePairs(const std::string& text, std::vector<std::pair<LONG, LONG>>& pairs) {
    size_t start = 0;
    while (start <= text.size()) {
        size_t comma = text.find(',', start);
        std::string field = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (field.find_first_not_of(' ') != std::string::npos) {
            const char* p = field.c_str();
            // A single number is a range of one page: "5" gives (5, 5) and "3-7" gives (3, 7). A
            // missing number reads as 0, so "-5" gives (0, 5).
            LONG a = ParseNumber(p), b = a;
            size_t dash = field.find('-');
            if (dash != std::string::npos) {
                const char* q = field.c_str() + dash + 1;
                b = ParseNumber(q);
            }
            pairs.emplace_back(a, b);
        }
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
}

// Stops at the terminator or at the end of the field, so a completely filled field needs no
// terminator. A character outside ASCII becomes '?', which ends a number in ParseNumber.
std::string ItemPageText(const BYTE* item) {
    std::string text;
    for (DWORD i = 0; i < kPageNumberChars; ++i) {
        WCHAR c = At<WCHAR>(item, kPageNumberAt + i * 2);
        if (c == 0) break;
        text += c < 0x80 ? static_cast<char>(c) : '?';
    }
    return text;
}

// Both are needed: a tab set must be chosen and the text must have at least one character.
bool HasTabText(const BYTE* item) { return At<LONG>(item, kUseTabPaperAt) != 0 && At<WCHAR>(item, kTabTextAt) != 0; }

// Appends one Range for each page field of each item, with the adjusted pages equal to the typed
// ones. An item whose page text is empty contributes no range. Callers take pointers into ranges
// afterwards, so nothing may be appended once they have done so.
void Collect(const BYTE* entries, DWORD count, std::vector<Range>& ranges) {
    for (DWORD j = 0; j < count; ++j) {
        const BYTE* item = entries + static_cast<size_t>(j) * PPS_ITEM_SIZE;
        std::vector<std::pair<LONG, LONG>> pairs;
        ParsePairs(ItemPageText(item), pairs);
        LONG type = At<LONG>(item, kPrintTypeAt);
        for (DWORD k = 0; k < pairs.size(); ++k)
            ranges.push_back({type, static_cast<DWORD>(type), HasTabText(item), At<LONG>(item, kUseTabPaperAt), j, k,
                              pairs[k].first, pairs[k].second, pairs[k].first, pairs[k].second});
    }
}

// Moves page numbers up by one to make room for an inserted sheet at p. Each end is tested
// separately, so a range around the sheet is stretched: with p = 4, 2-8 becomes 2-9. notBelow
// decides whether a bound equal to p moves too.
void BumpAfter(std::vector<Range*>& r, size_t from, LONG p, bool notBelow) {
    for (size_t i = from; i < r.size(); ++i) {
        if (notBelow ? r[i]->adjFirst >= p : r[i]->adjFirst > p) ++r[i]->adjFirst;
        if (notBelow ? r[i]->adjLast >= p : r[i]->adjLast > p) ++r[i]->adjLast;
    }
}

// Turns typed page numbers into the numbers that hold once the tab sheets are counted as pages. It
// relies on the order made by Before, since shifts are passed on to ranges later in that order.
void Renumber(std::vector<Range*>& r, int mode) {
    if (mode == 2) {
        for (size_t i = 0; i < r.size(); ++i) {
            Range& x = *r[i];
            // A front blank without a tab set is placed behind the preceding page, so one typed
            // for page 1 lands on page 0, which FormatRange writes as "F".
            if (x.printType == kBlankFront && x.tabSet == 0) {
                --x.adjFirst, --x.adjLast;
            } else if ((x.printType == kBlankSheet || x.printType == kBlankFront) && x.tabSet != 0) {
                // A blank sheet takes the number after its page, a front blank keeps the page's
                // own number, and later bounds from p upwards move. With a sheet typed at 3 and a
                // later range 5-5, the sheet becomes 4 and the range 6-6.
                LONG p = x.adjFirst;
                if (x.printType == kBlankSheet) ++x.adjFirst, ++x.adjLast;
                x.result = 1;
                BumpAfter(r, i + 1, p, true);
            }
        }
        return;
    }
    // In the other modes only sheets with tab text take up a page number. Blank sheets are handled
    // completely before the front blanks, whose shifts then start from numbers that already
    // include them.
    for (size_t i = 0; i < r.size(); ++i) {
        Range& x = *r[i];
        if (x.printType != kBlankSheet || !x.tabText) continue;
        LONG p = x.adjFirst;
        ++x.adjFirst, ++x.adjLast;
        x.result = 1;
        BumpAfter(r, i + 1, p, false);
    }
    for (size_t i = 0; i < r.size(); ++i) {
        Range& x = *r[i];
        if (x.printType != kBlankFront) continue;
        --x.adjFirst, --x.adjLast;
        // Without tab text the front blank stays on the preceding page; with it the step back is
        // undone, because the sheet takes a number of its own.
        if (!x.tabText) continue;
        ++x.adjFirst, ++x.adjLast;
        x.result = 1;
        // A range with the same typed first page can sort ahead of this one, so the shift starts
        // at the first such range and not at i + 1. The search ends at i at the latest, as x
        // matches itself. With a tab-text front at 3 and a page setting 3-3, the front stays 3 and
        // the setting becomes 4-4.
        size_t from = 0;
        while (from < r.size() && r[from]->first != x.first) ++from;
        for (size_t k = from; k < r.size(); ++k) {
            if (k == i) continue;
            if (r[k]->adjFirst >= x.adjFirst) ++r[k]->adjFirst;
            if (r[k]->adjLast >= x.adjFirst) ++r[k]->adjLast;
        }
    }
}

// Says whether a range starting at adjusted page f lies before the first page. Outside mode 2 a
// front blank with tab text also counts at page 1, because Renumber gives it back its own number.
bool IsFront(const Range& x, LONG f, int mode) {
    if (mode == 2) return f == 0 && x.printType == kBlankFront && x.tabSet == 0;
    return f == 0 || (f <= 1 && x.printType == kBlankFront && x.tabText);
}

// Writes "F" for the front alone, "F-3" for a range from the front to page 3, and otherwise "5" or
// "2-7".
std::string FormatRange(const Range& x, int mode) {
    char text[40];
    bool front = IsFront(x, x.adjFirst, mode);
    if (x.adjFirst == x.adjLast) {
        if (front) return "F";
        std::snprintf(text, sizeof text, "%ld", static_cast<long>(x.adjFirst));
    } else if (front) {
        std::snprintf(text, sizeof text, "F-%ld", static_cast<long>(x.adjLast));
    } else {
        std::snprintf(text, sizeof text, "%ld-%ld", static_cast<long>(x.adjFirst), static_cast<long>(x.adjLast));
    }
    return text;
}

// The list of the Embeded group being written: the working copy and its texts.
struct PerPageWork {
    RDR_PDEV* pdev = nullptr;
    std::unique_ptr<BYTE[]> head;
    std::unique_ptr<BYTE[]> items;
    // Page text and result word by position in the reordered items, not by the order in which the
    // items were received.
    std::unique_ptr<char[][PPS_TEXT_SIZE]> texts;
    std::unique_ptr<DWORD[]> results;
    DWORD count = 0;
};
// The producers are called with only the device, so they find the texts and results here. It is
// set only while WriteList emits entries and is null or the outer list's work otherwise.
thread_local PerPageWork* t_work = nullptr;

// Values other than 1 and 2 count as 0. The code here tests only for 2, so 0 and 1 give the same
// numbering.
int Mode() {
    LONG m = Rdr_ModelValue(RDR_MODEL_PPS_TAB_PAPER_SETTING);
    return m == 1 || m == 2 ? static_cast<int>(m) : 0;
}

// Writes the group's entry once per item, working on a private copy so that reordering leaves the
// job's own list alone. The item position and the list in use are passed to the producers through
// pdev and t_work while each entry is emitted. With no list, no items, the setting off or no
// memory for the copies, nothing is written.
void WriteList(RDR_PDEV* pdev, DWORD g, bool pages) {
    if (pdev == nullptr || pdev->pPerPageList == nullptr || !Rdr_OemDev(pdev)->CoverMFP.bUsePerPageSet) return;
    const BYTE* src = static_cast<const BYTE*>(pdev->pPerPageList);
    DWORD count = At<DWORD>(src, kHeadCountAt);
    const BYTE* srcItems = At<const BYTE*>(src, kHeadItemsAt);
    if (srcItems == nullptr || count == 0) return;
    if (count > PPS_ITEMS_MAX) count = PPS_ITEMS_MAX;  // a count the lists cannot hold sizes nothing
    PerPageWork work;
    work.pdev = pdev;
    work.count = count;
    work.head.reset(new (std::nothrow) BYTE[kHeadSize]);
    work.items.reset(new (std::nothrow) BYTE[static_cast<size_t>(count) * PPS_ITEM_SIZE]);
    work.texts.reset(new (std::nothrow) char[count][PPS_TEXT_SIZE]());
    work.results.reset(new (std::nothrow) DWORD[count]());
    if (!work.head || !work.items || !work.texts || !work.results) return;
    std::memcpy(work.head.get(), src, kHeadSize);
    std::memcpy(work.items.get(), srcItems, static_cast<size_t>(count) * PPS_ITEM_SIZE);
    BYTE* itemsPtr = work.items.get();
    // The copied head still points at the job's items; it must lead to the reordered copy and
    // carry the capped count, or readers of the list in use would see items that do not match the
    // texts.
    std::memcpy(work.head.get() + kHeadItemsAt, &itemsPtr, sizeof itemsPtr);
    std::memcpy(work.head.get() + kHeadCountAt, &count, sizeof count);
    // Has to run before the first entry is emitted, since it fixes the item order and fills the
    // texts and results the producers read.
    Pjl_LoadPerPageBlock(work.items.get(), count, work.texts.get(), work.results.get(), Mode());

    const ModelData* m = Rdr_Model();
    // Kept so that the state before this call returns at the end.
    void* keepList = pdev->pPerPageListInUse;
    DWORD keepItem = pdev->nPerPageItem;
    PerPageWork* keepWork = t_work;
    pdev->pPerPageListInUse = work.head.get();
    t_work = &work;
    const PjlCommandGroup* groups = pdev->pStartCommandTable;
    // The table ends at an empty group name. firstOnly stops after the first group of that name;
    // otherwise the entry is sent for each one.
    auto emitNamedGroups = [&](const char* group, const char* entry, bool firstOnly) {
        for (DWORD k = 0; groups && groups[k].szName[0] != 0; ++k)
            if (std::strncmp(groups[k].szName, group, sizeof groups[k].szName) == 0) {
                Pjl_EmitGroupEntry(pdev, k, entry);
                if (firstOnly) return;
            }
    };
    for (DWORD j = 0; j < count; ++j) {
        // Selects the item that the producers called during the following emits will describe.
        pdev->nPerPageItem = j;
        const BYTE* item = work.items.get() + static_cast<size_t>(j) * PPS_ITEM_SIZE;
        Pjl_EmitGroupEntry(pdev, g, "PerPageSet");
        bool insert = m != nullptr && m->PPS_InsertPage;
        if (!pages) {
            LONG tray = At<LONG>(item, kPaperSourceAt);
            // Asks for repeated sheets only from trays 1001 to 1005, without a tab set and with
            // more than one sheet: tray 1002 with 3 sheets sends the entry, with 1 sheet it does
            // not.
            if (insert && At<LONG>(item, kUseTabPaperAt) == 0 && tray >= 1001 && tray <= 1005 &&
                At<WORD>(item, kSheetCountAt) > 1)
                emitNamedGroups("PPSInsertPage", "PPSInsertPage", true);
        } else if (insert) {
            // The pages form sends the count from its own group for each item, whatever the tray
            // or the number of sheets.
            Pjl_EmitGroupEntry(pdev, g, "PPSInsertPages");
        }
        if (At<WORD>(item, kEntryPaperAt) != 0) emitNamedGroups("PPSUserMediaName", "PPSUserMediaName", false);
    }
    // The list in use and t_work point at locals of this call, so both must be put back before it
    // returns.
    pdev->pPerPageListInUse = keepList;
    pdev->nPerPageItem = keepItem;
    t_work = keepWork;
}

// ---- producers ----

struct MediaRow {
    // key is the name in the model's media type list; the other fields are the words sent for that
    // media.
    const char* key;
    const char* media;
    const char* thickness;
    const char* color;
    const char* prePrinted;
};
constexpr MediaRow kPerPageMediaRows[] = {
    {"Plain", "PAPER", "NORMAL", "NONE", "OFF"},         {"Special", "SPECIAL", "NORMAL", "NONE", "OFF"},
    {"Envelope", "ENVELOPE", "NORMAL", "NONE", "OFF"},   {"Letterhead", "LETTERHEAD", "NORMAL", "NONE", "OFF"},
    {"OHP", "TRANSPARENCY", "NORMAL", "NONE", "OFF"},    {"SingleSided", "SINGLESIDEDONLY", "NORMAL", "NONE", "OFF"},
    {"PlainPaper2nd", "PAPER", "NORMAL", "NONE", "ON"},  {"Thick1", "PAPER", "THICK", "NONE", "OFF"},
    {"Thick2", "PAPER", "THICK2", "NONE", "OFF"},        {"Thick3", "PAPER", "THICK3", "NONE", "OFF"},
    {"Thick4", "PAPER", "THICK4", "NONE", "OFF"},        {"Thick1_2nd", "PAPER", "THICK", "NONE", "ON"},
    {"Thick2_2nd", "PAPER", "THICK2", "NONE", "ON"},     {"Thick3_2nd", "PAPER", "THICK3", "NONE", "ON"},
    {"Thick4_2nd", "PAPER", "THICK4", "NONE", "ON"},     {"Color", "PAPER", "NORMAL", "OTHER", "OFF"},
    {"Thick1Plus", "PAPER", "THICKPLUS", "NONE", "OFF"}, {"Thick1Plus_2nd", "PAPER", "THICKPLUS", "NONE", "ON"},
};

struct Current {
    RDR_PDEV* pdev;
    const OEMDEV* s;
    const BYTE* item;
    DWORD index;
};

// Fails for an api call, outside WriteList, or for a device other than the one being written. The
// index is checked against the count because it also selects the text and the result word.
bool CurrentItem(RDR_PDEV* pdev, BOOL api, Current& c) {
    if (api || pdev == nullptr || t_work == nullptr || t_work->pdev != pdev) return false;
    c.item = Pjl_CurrentPerPageItem(pdev);
    if (c.item == nullptr) return false;
    c.pdev = pdev;
    c.s = Rdr_OemDev(pdev);
    c.index = pdev->nPerPageItem;
    return c.index < t_work->count;
}

LONG ItemTray(const Current& c) {
    LONG tray = At<LONG>(c.item, kPaperSourceAt);
    return tray == kSourceTray ? c.s->nDefaultSource : tray;
}

// Goes from the tray's media code to the model's name for it and from there to the table row. If a
// name has no row the search goes on, since another list entry may carry the same code. Null means
// no row, and callers then use their own default words.
const MediaRow* RowOf(const Current& c) {
    const ModelData* m = Rdr_Model();
    LONG code = Rdr_TrayMediaType(ItemTray(c), c.s);
    for (const OptionParamItem* it = m ? m->pMediaType : nullptr; it && it->szName[0] != 0; ++it) {
        if (it->nValue != code) continue;
        for (const MediaRow& r : kPerPageMediaRows)
            if (std::strncmp(it->szName, r.key, sizeof it->szName) == 0) return &r;
    }
    return nullptr;
}

BOOL Out(const std::string& text, BOOL utf8, BYTE* out, DWORD capacity) {
    return Pjl_DecodeValueText(text.c_str(), utf8, out, capacity);
}

std::string StapleWord(const Current& c) {
    const ModelData* m = Rdr_Model();
    bool pitch = m != nullptr && m->PPS_StapleWidth;
    WORD staple = At<WORD>(c.item, kStapleAt);
    LONG width = At<LONG>(c.item, kStapleWidthAt);
    // 255 means the item has no width of its own and takes the job's.
    if (width == 255) width = c.s->nStapleWidth;
    // Tested before the width, so centre stapling of the job applies even where the width would
    // give "OFF".
    if (staple == PageStaple_PPSStaple_NoSet && c.s->bCenterStapleFold) return "CENTER";
    if (pitch && (width < 0 || width > 2)) return "OFF";
    LONG pos;
    if (staple == PageStaple_PPSStaple_NoSet)
        pos = c.s->bStaple ? c.s->nStapleMode : 0;
    else if (staple == 1)
        pos = c.s->nStapleMode;
    else if (staple == PageStaple_PPSTwoStaplesCenter)
        return "CENTER";
    else if (staple > kPerPageStapleBase)
        pos = staple - kPerPageStapleBase;
    else
        return "OFF";
    LPCSTR word = Pjl_StaplePositionWord(pos, pitch, width);
    return word ? word : "OFF";
}

std::string PunchWord(const Current& c) {
    const ModelData* m = Rdr_Model();
    if (m == nullptr || !m->PPS_HolePunch) return "OFF";
    WORD punch = At<WORD>(c.item, kHolePunchAt);
    LONG n;
    // 255 follows the job, including its punch switch. The value 1 punches with the job's hole
    // number regardless of that switch, and other values mean no punching.
    if (punch == 255)
        n = c.s->bPunch ? c.s->nPunchNum : 0;
    else if (punch == 1)
        n = c.s->nPunchNum;
    else
        return "OFF";
    return Pjl_PunchHolesWord(n);
}

std::string TabWord(const Current& c) {
    LONG set = At<LONG>(c.item, kUseTabPaperAt);
    if (set != 1 && set != 2) return "NONE";
    const BYTE* head = t_work->head.get();
    // The set number is 1 or 2, hence the step of set - 1. The first LONG of a set is its number
    // of tabs: 1 gives "TAB", 5 gives "TAB5", and counts outside 1 to 15 give "NONE".
    LONG tabs = At<LONG>(head, kTabSetsAt + static_cast<DWORD>(set - 1) * kTabSetSize);
    if (tabs == 1) return "TAB";
    if (tabs >= 2 && tabs <= 15) return "TAB" + std::to_string(tabs);
    return "NONE";
}

std::string Name8(BOOL (*fn)(LONG, BYTE*, DWORD), LONG code) {
    BYTE text[64] = {};
    // The buffer starts zeroed and its last byte is held back, so the text stays terminated even
    // when the name fills the room offered.
    if (!fn(code, text, sizeof text - 1)) return "NOSET";
    return reinterpret_cast<const char*>(text);
}

// Builds the 13 comma-separated fields of the current item. Both forms share the binding, duplex,
// tray, finishing and page fields; they differ in the print word and in how the media is
// described.
BOOL Params(RDR_PDEV* pdev, BOOL api, BOOL utf8, BYTE* out, DWORD capacity, bool second) {
    Current c;
    if (!CurrentItem(pdev, api, c)) return FALSE;
    DWORD result = t_work->results[c.index];
    LONG set = At<LONG>(c.item, kUseTabPaperAt);
    std::string f[13];
    // Results 1 to 3 print, and tab sheets were given 1 by Renumber. In mode 2 the first form also
    // prints any item with a tab set.
    f[0] = (result >= 1 && result <= 3) || (!second && set != 0 && Mode() == 2) ? "PRINT" : "BLANK";
    f[1] = Pjl_BindingWord(c.s);
    // Result 2 forces duplex on, 3 follows the job's duplex setting, and the rest are one-sided.
    f[2] = result == 2 ? "ON" : (result == 3 ? (c.s->nDuplex == PrintKind_Simplex ? "OFF" : "ON") : "OFF");
    LONG tray = ItemTray(c);
    LPCSTR trayText = Pjl_TrayCommandText(tray);
    f[3] = trayText ? trayText : "";
    if (!second) {
        bool inserter = tray >= 1001 && tray <= 1005;
        // Trays 1001 to 1005 have no media of their own here. For another tray the media code must
        // be non-zero, except for the first entry of PaperSourceTable, where 0 is accepted.
        bool row = inserter ? false : (Rdr_TrayMediaType(tray, c.s) != 0 || tray == PaperSourceTable[0].nSource);
        f[4] = row ? Name8(Pjl_MediaTypeName, Rdr_TrayMediaType(tray, c.s)) : "NOSET";
        f[5] = row ? Name8(Pjl_MediaWeightName, Rdr_TrayMediaWeight(tray, c.s)) : "NOSET";
        f[6] = row ? Name8(Pjl_MediaColorName, Rdr_TrayMediaColor(tray, c.s)) : "NOSET";
        f[7] = row && Rdr_TrayPrePunched(tray, c.s) ? "ON" : "OFF";
    } else {
        const MediaRow* r = RowOf(c);
        f[4] = set != 0 ? "TAB" : (r ? r->media : "PAPER");
        f[5] = r ? r->thickness : "NORMAL";
        f[6] = r ? r->color : "NONE";
        f[7] = "OFF";
    }
    f[8] = TabWord(c);
    f[9] = StapleWord(c);
    f[10] = PunchWord(c);
    f[11] = At<LONG>(c.item, kStapleEndAt) == 1 ? "END" : "CONT";
    // The page text may hold commas itself, as in "1-3,5", so it goes last where it cannot shift
    // the other fields.
    f[12] = t_work->texts[c.index];
    std::string text = f[0];
    for (int i = 1; i < 13; ++i) text += "," + f[i];
    return Out(text, utf8, out, capacity);
}

}  // namespace

// Reorders the items in place and fills one text and one result word per position. FALSE for a
// null argument, or when memory runs out while the ranges are collected; the texts are then empty
// and the items untouched.
BOOL Pjl_LoadPerPageBlock(BYTE* entries, DWORD count, char (*texts)[PPS_TEXT_SIZE], DWORD* results, int mode) {
    if (entries == nullptr || texts == nullptr || results == nullptr) return FALSE;
    if (count > PPS_ITEMS_MAX) count = PPS_ITEMS_MAX;
    for (DWORD j = 0; j < count; ++j) texts[j][0] = 0, results[j] = 0;
    std::vector<Range> ranges;
    std::vector<Range*> order;
    try {
        Collect(entries, count, ranges);
        // The pointers are taken only after Collect is done, because growth of the vector would
        // move the ranges they point at.
        for (Range& r : ranges) order.push_back(&r);
    } catch (const std::bad_alloc&) {
        return FALSE;
    }
    std::sort(order.begin(), order.end(), Before);
    Renumber(order, mode);

    // Front items (their records begin before the first page) move to the front of the copy, in the
    // order their records are met; the texts follow the new order.
    std::vector<DWORD> itemOrder;  // received index of the item at each position
    std::vector<bool> placed(count, false);
    // One front range is enough to make the whole item a front item; placed keeps an item with
    // several of them from being listed twice.
    for (const Range* r : order)
        if (IsFront(*r, r->adjFirst, mode) && !placed[r->item]) placed[r->item] = true, itemOrder.push_back(r->item);
    // Taken before the remaining items are appended, so the first fronts entries of itemOrder are
    // exactly the front items.
    DWORD fronts = static_cast<DWORD>(itemOrder.size());
    for (const Range* r : order)
        if (!placed[r->item]) placed[r->item] = true, itemOrder.push_back(r->item);
    for (DWORD j = 0; j < count; ++j)
        if (!placed[j]) itemOrder.push_back(j);  // items without ranges keep their relative order

    // Move each front item to its position, the entries between moving back by one.
    std::vector<DWORD> positions(count);
    for (DWORD j = 0; j < count; ++j) positions[j] = j;  // positions[p] = received index at p
    std::vector<BYTE> scratch(PPS_ITEM_SIZE);
    for (DWORD n = 0; n < fronts; ++n) {
        // The item is never ahead of n, as those places hold the front items already moved. With
        // three items and only item 2 in front, it moves from 2 to 0 and positions becomes 2, 0,
        // 1.
        DWORD at = static_cast<DWORD>(std::find(positions.begin(), positions.end(), itemOrder[n]) - positions.begin());
        if (at == n) continue;
        // Saved first, because the shift of the entries between overwrites the item's old place.
        std::memcpy(scratch.data(), entries + static_cast<size_t>(at) * PPS_ITEM_SIZE, PPS_ITEM_SIZE);
        std::memmove(entries + static_cast<size_t>(n + 1) * PPS_ITEM_SIZE,
                     entries + static_cast<size_t>(n) * PPS_ITEM_SIZE, static_cast<size_t>(at - n) * PPS_ITEM_SIZE);
        std::memcpy(entries + static_cast<size_t>(n) * PPS_ITEM_SIZE, scratch.data(), PPS_ITEM_SIZE);
        // Repeats the same move on the index list, so that positions keeps naming the item that
        // lies at each place.
        positions.erase(positions.begin() + at);
        positions.insert(positions.begin() + n, itemOrder[n]);
    }
    // Texts and result words, at the item's position in the copy.
    for (DWORD p = 0; p < count; ++p) {
        DWORD item = positions[p];
        std::string text;
        bool first = true;
        // Ranges are joined in sorted order, not as typed: "7,2-3" comes out as "2-3,7" when
        // nothing shifts. The result word is that of the item's first range in this order, and an
        // item without ranges keeps an empty text and 0.
        for (const Range* r : order) {
            if (r->item != item) continue;
            if (first) results[p] = r->result;
            text += (first ? "" : ",") + FormatRange(*r, mode);
            first = false;
        }
        std::snprintf(texts[p], PPS_TEXT_SIZE, "%s", text.c_str());
    }
    return TRUE;
}

namespace {

// Expands the chapter text into single pages, numbered so that the tab sheets of the per-page
// items are counted. May throw std::bad_alloc, which the caller turns into an empty list.
void BuildChapterText(const void* entries, DWORD count, const WCHAR* chapter, char* out, DWORD capacity) {
    std::string text;
    for (DWORD i = 0; i < 511; ++i) {
        WCHAR c;
        std::memcpy(&c, reinterpret_cast<const BYTE*>(chapter) + i * 2, 2);
        if (c == 0) break;
        text += c < 0x80 ? static_cast<char>(c) : '?';
    }
    if (text.empty()) return;
    std::vector<Range> ranges;
    std::vector<Range*> order;
    // Without entries there are no tab sheets, and the chapter pages keep their typed numbers.
    if (entries != nullptr) {
        if (count > PPS_ITEMS_MAX) count = PPS_ITEMS_MAX;
        Collect(static_cast<const BYTE*>(entries), count, ranges);
        for (Range& r : ranges) order.push_back(&r);
        std::sort(order.begin(), order.end(), Before);
        Renumber(order, Mode());
    }
    std::vector<std::pair<LONG, LONG>> pairs;
    ParsePairs(text, pairs);
    std::sort(pairs.begin(), pairs.end(),
              [](auto& a, auto& b) { return a.second != b.second ? a.second < b.second : a.first < b.first; });
    std::vector<const Range*> tabs;
    for (const Range* r : order)
        if ((r->printType == kBlankSheet || r->printType == kBlankFront) && r->tabText) tabs.push_back(r);
    // Chapter pages behind a tab sheet move up by one for each sheet: with a blank tab sheet typed
    // at 3, which Renumber puts at 4, chapter page 5 becomes 6. The sheets are taken in sorted
    // order, as their own numbers already include the earlier ones. The limit keeps pages within
    // PPS_PAGE_MAX.
    for (const Range* r : tabs)
        for (auto& p : pairs) {
            if (p.first > r->adjFirst && p.first < PPS_PAGE_MAX) ++p.first;
            if (p.second > r->adjFirst && p.second < PPS_PAGE_MAX) ++p.second;
        }
    LONG top = 0;
    for (auto& p : pairs) top = std::max(top, p.second);
    // Pages are bounded when parsed, so the table stays small whatever was typed.
    std::vector<bool> marked(static_cast<size_t>(top) + 1, false);
    // Marking pages in a table merges overlapping ranges and sorts them; a pair whose end lies
    // before its start marks nothing.
    for (auto& p : pairs)
        for (LONG pg = std::max<LONG>(p.first, 0); pg <= p.second; ++pg) marked[pg] = true;
    // The number now belongs to the tab sheet, so it is not listed as a chapter page.
    for (const Range* r : tabs)
        if (r->adjFirst >= 0 && r->adjFirst <= top) marked[r->adjFirst] = false;
    DWORD used = 0;
    bool any = false;
    for (LONG pg = 0; pg <= top; ++pg) {
        if (!marked[pg]) continue;
        char part[16];
        int n = std::snprintf(part, sizeof part, any ? ",%ld" : "%ld", static_cast<long>(pg));
        // Leaves room for the terminator, which is copied along with each part, so the text is
        // complete at every step. With capacity 6, pages 10, 20 and 30 give "10,20": the second
        // part needs 2 + 3 + 1 bytes and just fits.
        if (used + n + 1 > capacity) break;
        std::memcpy(out + used, part, n + 1);
        used += n;
        any = true;
    }
}

}  // namespace

void Pjl_BuildChapterText(const void* entries, DWORD count, const WCHAR* chapter, char* out, DWORD capacity) {
    if (out == nullptr || capacity == 0) return;
    // Emptied first, so that a null or empty chapter text leaves an empty string.
    out[0] = 0;
    if (chapter == nullptr) return;
    try {
        BuildChapterText(entries, count, chapter, out, capacity);
    } catch (const std::bad_alloc&) {
        out[0] = 0;  // no memory for the page table: no list rather than a part of one
    }
}

void Pjl_PerPageSet(RDR_PDEV* pdev, DWORD g) { WriteList(pdev, g, false); }
void Pjl_PerPageSetPages(RDR_PDEV* pdev, DWORD g) { WriteList(pdev, g, true); }

BOOL Pjl_PpsParam(RDR_PDEV* pdev, BOOL api, BOOL utf8, int, BYTE* out, DWORD capacity) {
    return Params(pdev, api, utf8, out, capacity, false);
}
BOOL Pjl_PpsParam2(RDR_PDEV* pdev, BOOL api, BOOL utf8, int, BYTE* out, DWORD capacity) {
    return Params(pdev, api, utf8, out, capacity, true);
}
// Media without a row in the table counts as not pre-printed.
BOOL Pjl_PpsMediaPrePrinted(RDR_PDEV* pdev, BOOL api, BOOL utf8, int, BYTE* out, DWORD capacity) {
    Current c;
    if (!CurrentItem(pdev, api, c)) return FALSE;
    const MediaRow* r = RowOf(c);
    return Out(r ? r->prePrinted : "OFF", utf8, out, capacity);
}
BOOL Pjl_PpsInsertPage(RDR_PDEV* pdev, BOOL api, BOOL utf8, int, BYTE* out, DWORD capacity) {
    Current c;
    if (!CurrentItem(pdev, api, c)) return FALSE;
    return Out(std::to_string(At<WORD>(c.item, kSheetCountAt)), utf8, out, capacity);
}
