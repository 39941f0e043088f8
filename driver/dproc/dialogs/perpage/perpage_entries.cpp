// The Per Page Setting dialog's access to its working lists and entries, the engine's view of them
// and the option lists of the setting kinds, shared by the dialog, its editor and its pictures.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "constraints/constraint_engine.h"
#include "constraints/constraint_work_area.h"
#include "dialogs/device/popup_layout.h"
#include "dproc_exports.h"
#include "base/locale_paper.h"
#include "base/session_accessors.h"
#include "framework/framework.h"
#include "framework/hints.h"
#include "framework/page_param.h"
#include "framework/text_rules.h"
#include "framework/work_area.h"
#include "framework/popup_kit.h"
#include "model_data.h"
#include "oemdev.h"
#include "framework/option_rows.h"
#include "pages/document/page_frame.h"
#include "device/papers/papers.h"
#include "dialogs/perpage/perpage_internal.h"
#include "dialogs/presets/preset_controls.h"
#include "proc_state.h"
#include "startup/startup.h"
#include "texts/list_headings.h"
#include "texts/ui_texts.h"
#include "win/commctrl.h"
#include "win/gdi.h"
#include "win/memory.h"
#include "win/strings.h"
#include "win/user.h"
#include "ids/basics_ids.h"
#include "ids/copy_protect_dialogs_ids.h"
#include "ids/device_configure_ids.h"
#include "ids/page_frame_ids.h"
#include "ids/per_page_setting_ids.h"

namespace perpage {

// Gives the dialog's parts their shared way to the working lists and to the list view that shows
// them. Most lookups start from the edit state: nCurList picks a working list, nCurRow a view row,
// and an entry's row is its array position plus one. Lookups outside these ranges give null or
// zero, so callers test the result instead of the indexes. The engine works on what PublishState
// last wrote into the session, which is why RunEngine publishes before it calls the engine.
OEMDEV* Settings(HWND dlg) {
    SheetPage* s = PageOf(dlg);
    return s ? GetDocSettings(s) : nullptr;
}
const ModelData* Model() { return ProcModel(); }

PerPageList* CurList() {
    const PerPageEditState* s = PerPageEdit();
    return s->nCurList >= 0 && s->nCurList < PER_PAGE_LIST_COUNT ? s->pWorkLists[s->nCurList] : nullptr;
}

// A list without an entry block counts as empty whatever dwCount says, and a longer list is cut to
// PER_PAGE_TAB_SLOTS, the length the per-slot tab arrays are handled with.
LONG EntryCount(const PerPageList* l) {
    if (!l || !l->pEntries) return 0;
    return l->dwCount > PER_PAGE_TAB_SLOTS ? PER_PAGE_TAB_SLOTS : static_cast<LONG>(l->dwCount);
}

// The result points into the list's own block, so writing through it changes the working list. It
// goes stale once that block is replaced, as OnAdd does when it grows the list.
ISPerPage* EntryAt(LONG position) {
    PerPageList* l = CurList();
    if (position < 0 || position >= EntryCount(l)) return nullptr;
    return reinterpret_cast<ISPerPage*>(l->pEntries + static_cast<size_t>(position) * PER_PAGE_ENTRY_SIZE);
}

LONG ViewRows(HWND dlg) { return static_cast<LONG>(SendDlgItemMessageW(dlg, kListView, LVM_GETITEMCOUNT, 0, 0)); }

// Leaves out the start row and the end row: with 3 entries the view has 5 rows, and only rows 1 to
// 3 pass.
bool IsEntryRow(HWND dlg, LONG row) { return row >= 1 && row < ViewRows(dlg) - 1; }

ISPerPage* CurrentRowEntry(HWND dlg) {
    const LONG row = PerPageEdit()->nCurRow;
    return IsEntryRow(dlg, row) ? EntryAt(row - 1) : nullptr;
}

// A model value of zero or less, or no model, gives the minimum; other values are clamped between
// the two bounds.
LONG EntryLimit() {
    const ModelData* m = Model();
    LONG n = m ? m->PPS_LVEditLines : 0;
    if (n <= 0) return PPS_LVEDITLINES_MIN;
    return n < PPS_LVEDITLINES_MIN ? PPS_LVEDITLINES_MIN : n > PPS_LVEDITLINES_MAX ? PPS_LVEDITLINES_MAX : n;
}

LONG HighestPage() {
    LONG low = 0, high = 0;
    return GetSettingRange("PerPageNumber", &low, &high) && high > 0 ? high : 9999;
}

LONG TabSetCount() {
    const ModelData* m = Model();
    const LONG n = m ? m->PPS_TabPaperSetting : 0;
    return n == 1 || n == 2 ? n : 0;
}

// Any value other than 2 reads the first set, so an entry without tab paper still gets a usable
// record. The result is a copy; changing it leaves the list as it was.
TabPaper TabSetOf(const PerPageList* l, const ISPerPage& e) {
    TabPaper t = {};
    if (!l) return t;
    const LONG set = e.fgUseTabPaper;
    std::memcpy(&t, set == 2 ? l->TabPaper2 : l->TabPaper1, sizeof t);
    return t;
}

namespace {

LONG TrayCode(const char* name) {
    LONG v = 0;
    return CompiledOptionValue("PerPageListPaperSrc", 1, name, 0, &v) ? v : 0;
}

}  // namespace

// Tab paper rules an entry out before its source is looked at. Otherwise the source must lie
// between the codes of the first and fifth trays, inclusive, with fixed bounds standing in for a
// code that TrayCode reports as 0.
bool IsPostInserterEntry(const ISPerPage& e) {
    if (e.fgUseTabPaper) return false;
    LONG first = TrayCode("PITray1"), last = TrayCode("PITray5");
    if (!first) first = IDC_BASICS_PAPER_SIZE;
    if (!last) last = 1005;
    const LONG source = e.nPaperSource;
    return source >= first && source <= last;
}

// Hands over pointers to the working lists and to WorkEntry, not copies, so it must run again
// after a list pointer, the current list or the row changes. On the start or end row the two areas
// differ: the constraint area gets index 0, the framework area row 1.
void PublishState(HWND dlg) {
    PerPageEditState* s = PerPageEdit();
    SheetPage* session = PageOf(dlg);
    if (ConstraintWorkArea* w = session ? WorkAreaFields(GetSessionWorkArea(session)) : nullptr) {
        for (int i = 0; i < PER_PAGE_LIST_COUNT; ++i) w->PerPage.pDialogLists[i] = s->pWorkLists[i];
        w->PerPage.nCurrentList = s->nCurList;
        w->PerPage.pEditedEntry = reinterpret_cast<BYTE*>(&s->WorkEntry);
        w->PerPage.nEditedIndex = IsEntryRow(dlg, s->nCurRow) ? s->nCurRow : 0;
        w->bPerPageEntries = EntryCount(CurList()) > 0;
    }
    if (FrameworkWorkArea* f = session ? FrameworkArea(session) : nullptr) {
        std::memcpy(f->pPerPageWorkLists, s->pWorkLists, sizeof f->pPerPageWorkLists);
        f->nPerPageCurList = s->nCurList;
        f->nPerPageCurRow = IsEntryRow(dlg, s->nCurRow) ? s->nCurRow : 1;
    }
}

LONG RunEngine(HWND dlg, int id) {
    PublishState(dlg);
    return DoConstraintsCore(FALSE, dlg, nullptr, static_cast<WORD>(id), -1, nullptr, 0);
}

const OptionItem* SettingList(LONG kind) {
    const PerPageSettingRow* r = FindPerPageSetting(kind);
    return r ? reinterpret_cast<const OptionItem*>(r->pList) : nullptr;
}

// An item with an empty name ends the list, so a value stored behind one is not found; a null list
// gives null.
const OptionItem* FindOption(const OptionItem* list, LONG value) {
    for (const OptionItem* o = list; o && o->szName[0]; o = NextRow(o))
        if (o->nValue == value) return o;
    return nullptr;
}

const WCHAR* OptionText(const OptionItem* list, LONG value) {
    const OptionItem* o = FindOption(list, value);
    return o ? RowText(o) : nullptr;
}

LONG EntryValue(const ISPerPage& e, LONG kind) {
    switch (kind) {
        case 1: return e.nPrintType;
        case 2: return e.nPaperSource;
        case 3: return e.nStaple;
        case 4: return e.fgStapleEnd;
        case 5: return e.nHolePunch;
        case 6: return e.fgUseTabPaper;
        case 10: return e.nPPSEntryNameIndex;
        case 11: return e.nOutPaperSize;
        case 12: return e.nPaperProFileInfoIndex;
        case 13: return e.nPPSGlossyMode;
        case 14: return e.nFeedDirection;
        case 15: return e.nStapleWidth;
        default: return 0;
    }
}

// Kinds 10 and 12 can be read through EntryValue but are ignored here, because a name or profile
// index belongs with further fields of the entry. Kinds 3, 5 and 11 are narrowed to SHORT.
void SetEntryValue(ISPerPage& e, LONG kind, LONG v) {
    switch (kind) {
        case 1: e.nPrintType = v; break;
        case 2: e.nPaperSource = v; break;
        case 3: e.nStaple = static_cast<SHORT>(v); break;
        case 4: e.fgStapleEnd = v; break;
        case 5: e.nHolePunch = static_cast<SHORT>(v); break;
        case 6: e.fgUseTabPaper = v; break;
        case 11: e.nOutPaperSize = static_cast<SHORT>(v); break;
        case 13: e.nPPSGlossyMode = v; break;
        case 14: e.nFeedDirection = v; break;
        case 15: e.nStapleWidth = v; break;
        default: break;
    }
}

// The whole buffer is zeroed first, since PrepareWorkEntries copies it at full size into entries,
// tail included.
void NoneEntryName(WCHAR* text, size_t chars) {
    std::memset(text, 0, chars * sizeof(WCHAR));
    BuiltInItemText("SelectEntryPaperName", "EntryNameNoSet", text, static_cast<DWORD>(chars));
}

void NoneProfileName(WCHAR* text, size_t chars) {
    std::memset(text, 0, chars * sizeof(WCHAR));
    BuiltInItemText("PerPageListPaperProFile", "PPSPaperProfileNoSet", text, static_cast<DWORD>(chars));
}

}  // namespace perpage
