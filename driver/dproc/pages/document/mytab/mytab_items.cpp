// The candidate controls of the document pages, grouped as they move onto My Tab, and the per-sheet
// state built from them: the item table of the groups the model makes available and the layout.
#include <cstring>

#include "base/disp_strings.h"
#include "model_data.h"
#include "pages/document/basics_page.h"
#include "pages/document/cover_page.h"
#include "pages/document/finish_page.h"
#include "pages/document/layout_page.h"
#include "pages/document/mytab/mytab.h"
#include "pages/document/other_page.h"
#include "pages/document/quality_page.h"
#include "pages/document/stamp_page.h"
#include "proc_state.h"
#include "startup/standins.h"
#include "texts/ui_texts.h"
#include "win/memory.h"
#include "ids/cover_ids.h"
#include "ids/stamp_ids.h"

// The position in this table, not the template id, is the row number used elsewhere: 205 stands
// before 203 and so is row 3. The closing row with id 0 ends the search in FindMyTabPageIndex, so
// new rows go before it. A row may carry a null procedure; InitMyTabState then leaves its page
// out.
const MyTabPageRow kMyTabPageTable[MYTAB_PAGE_ROWS + 1] = {
    {200, Prc_DocPaper1Proc, "Property_1"},        {201, Prc_DocPaper2Proc, "Property_2"},
    {202, Prc_DocFinishingProc_T2, "Property_12"}, {205, Prc_DocQualityMonoProc, "Property_6"},
    {203, Prc_DocCoverPageProc_T3, "Property_3"},  {204, Prc_DocWOProc, "Property_4"},
    {206, Prc_DocOtherProc, "Property_Other"},     {0, nullptr, nullptr},
};

// A result of -1 can go straight into MyTabPageTexts, which answers it with null.
int FindMyTabPageIndex(LONG templateId) {
    for (int i = 0; kMyTabPageTable[i].templateId; ++i)
        if (kMyTabPageTable[i].templateId == templateId) return i;
    return -1;
}

const DispStringEntry* MyTabPageTexts(int row) {
    if (row < 0 || row >= MYTAB_PAGE_ROWS) return nullptr;
    return FindDispTable(kMyTabPageTable[row].table);
}

namespace {

// Per page: its template id, groups ended by -1, then -2; 0 ends the table. A group's first id is
// its key. Edited in place by the model's rules (idempotently).
LONG g_candidates[MYTAB_ITEM_WORDS] = {
#include "pages/document/mytab/candidates.inc"
};

// Compares word by word so that the search never reads past the table's closing 0.
void Replace(LONG* from, const LONG (&run)[6], const LONG (&by)[6]) {
    for (LONG* p = from; *p; ++p) {
        int n = 0;
        while (n < 6 && p[n] == run[n]) ++n;
        if (n == 6) {
            // The new run is as long as the old one, so nothing behind it moves. The first match
            // ends the search.
            std::memcpy(p, by, sizeof by);
            return;
        }
    }
}

// The Overlay page's date/time rule: with dialog type 3 the numbering text labels 2629, otherwise
// 2629 stands alone.
void ApplyDateTimeRule(const ModelData* m) {
    // This branch edits the shared text table in place and leaves the candidates alone. A later
    // call no longer finds the entry it exchanged.
    if (m && m->DateTimePage_DlgType == 3) {
        if (DispStringEntry* e = FindDispTable("Property_4"))
            for (; e->nIds[0]; ++e)
                if (e->nIds[0] == IDC_STAMP_NUMBERING) {
                    e->nIds[0] = IDC_STAMP_NUMBERING_STAMP;
                    break;
                }
        return;
    }
    for (LONG* p = g_candidates; *p; ++p)
        if (*p == 2629 && p[1] == 2630) {
            // Writing -1 over 2630 ends the group right after 2629 without moving any word, and
            // this pair no longer matches on the next call. A null model comes here too.
            p[1] = -1;
            return;
        }
}

// The markers are negative and fall out, but page ids count along with control ids: 200, 5, 6, -1,
// -2, 0 gives 3.
LONG CountKept(const LONG* items) {
    LONG n = 0;
    for (const LONG* p = items; *p; ++p)
        if (*p > 0) ++n;
    return n;
}

}  // namespace

const LONG* MyTabCandidateList() { return g_candidates; }

// Each of the two runs below turns one group of six into a group of three profile ids and a group
// of two entry-name ids. The entry-name icon id is given up to make room for the -1 between them.
// As the first id of a group is its key, the two halves get keys of their own and can be kept or
// dropped separately. A null model is split as well.
void SplitEntryPaperGroups(const ModelData* m) {
    if (m && m->EntryPaperName && m->EntryPaperType == 1) return;
    Replace(
        g_candidates,
        {IDC_COVER_ENTRY_NAME_SETTING_FC_TRAY, IDC_COVER_ENTRY_NAME_SETTING_FC_TRAY_LIST,
         IDC_COVER_ENTRY_NAME_SETTING_FC_TRAY_ICON, IDC_COVER_F_COVER_PAPER_PROFILE,
         IDC_COVER_F_COVER_PAPER_PROFILE_LIST, IDC_COVER_F_COVER_PAPER_PROFILE_ICON},
        {IDC_COVER_F_COVER_PAPER_PROFILE, IDC_COVER_F_COVER_PAPER_PROFILE_LIST, IDC_COVER_F_COVER_PAPER_PROFILE_ICON,
         -1, IDC_COVER_ENTRY_NAME_SETTING_FC_TRAY, IDC_COVER_ENTRY_NAME_SETTING_FC_TRAY_LIST});
    Replace(
        g_candidates,
        {IDC_COVER_ENTRY_NAME_SETTING_BC_TRAY, IDC_COVER_ENTRY_NAME_SETTING_BC_TRAY_LIST,
         IDC_COVER_ENTRY_NAME_SETTING_BC_TRAY_ICON, IDC_COVER_B_COVER_PAPER_PROFILE,
         IDC_COVER_B_COVER_PAPER_PROFILE_LIST, IDC_COVER_B_COVER_PAPER_PROFILE_ICON},
        {IDC_COVER_B_COVER_PAPER_PROFILE, IDC_COVER_B_COVER_PAPER_PROFILE_LIST, IDC_COVER_B_COVER_PAPER_PROFILE_ICON,
         -1, IDC_COVER_ENTRY_NAME_SETTING_BC_TRAY, IDC_COVER_ENTRY_NAME_SETTING_BC_TRAY_LIST});
}

// Returns 0 when the id is in no group and then leaves *pageId as it was. Ids of 0 or less are
// turned away because the table's markers are negative.
LONG FindMyTabGroupKey(const LONG* items, LONG id, LONG* pageId) {
    if (!items || id <= 0) return 0;
    LONG found = 0;
    WalkMyTabItems(items, [&](LONG, LONG page, LONG key, LONG item) {
        if (item != id) return true;
        if (pageId) *pageId = page;
        found = key;
        return false;
    });
    return found;
}

// InitMyTabState allocates pLayout with the same sum, so the two must change together. The extra 2
// words are the -1 between the columns and the closing 0: a count of 3 gives 5 words.
LONG MyTabLayoutCapacity(const MyTabState* state) {
    return state && state->pItemTable ? CountKept(state->pItemTable) + 2 : 0;
}

// An item table that is already there marks the state as built, and the call returns at once. The
// rules edit the candidates before the copy starts, and the copy keeps their form of page id,
// groups, -1 and -2.
void InitMyTabState(SheetPage* session, MyTabState* state) {
    if (!state) state = FindMyTabState(session);
    if (!state || state->pItemTable) return;
    const ModelData* m = ProcModel();
    ApplyDateTimeRule(m);
    SplitEntryPaperGroups(m);
    auto* items = static_cast<LONG*>(LocalAlloc(LPTR, MYTAB_ITEM_WORDS * sizeof(LONG)));
    if (!items) return;
    LONG n = 0, pages = 0;
    const LONG* p = g_candidates;
    while (*p && n < MYTAB_ITEM_WORDS - 1) {
        const LONG page = *p++;
        const LONG pageAt = n;
        // A page that is not part of the library offers nothing: its controls could not be made.
        const int row = FindMyTabPageIndex(page);
        const bool offered = row >= 0 && kMyTabPageTable[row].proc != nullptr;
        bool any = false;
        while (*p && *p != -2) {
            const LONG* group = p;
            while (*p && *p != -1 && *p != -2) ++p;
            // The key alone decides for the whole group, which is copied or dropped as a unit.
            const bool keep = offered && IsMyTabItemAvailable(*group, session) != FALSE;
            if (*p == -1) ++p;
            if (!keep) continue;
            if (!any) items[n++] = page;
            any = true;
            // The bound keeps three words back for the -1, the -2 and the final 0.
            for (const LONG* g = group; *g != -1 && *g != -2 && *g && n < MYTAB_ITEM_WORDS - 3; ++g) items[n++] = *g;
            items[n++] = -1;
        }
        if (*p == -2) ++p;
        if (any) {
            items[n++] = -2;
            ++pages;
        } else {
            n = pageAt;
        }
    }
    items[n] = 0;
    state->pItemTable = items;
    // LoadMyTabLayout and SaveMyTabLayout return early if this allocation failed.
    state->pLayout = static_cast<LONG*>(LocalAlloc(LPTR, static_cast<SIZE_T>(CountKept(items) + 2) * sizeof(LONG)));
    state->pTemplates = static_cast<MyTabTemplates*>(LocalAlloc(LPTR, sizeof(MyTabTemplates)));
    state->pOwnerPages =
        static_cast<const MyTabPageRow**>(LocalAlloc(LPTR, MYTAB_PAGE_ROWS * sizeof(const MyTabPageRow*)));
    (void)pages;
}

// Works in two stages. Windows, saved procedures and template copies go in either case; with
// MYTAB_FLAG_REBUILD set it stops there, so the item table and the layout stay for the controls
// made next. RebuildMyTabControls holds that flag during its teardown. The state itself is not
// freed, and the cleared pointers let InitMyTabState fill it again.
void FreeMyTabState(MyTabState* state) {
    if (!state) return;
    if (state->pControlWindows) {
        for (LONG i = 0; i < state->nControls; ++i)
            if (state->pControlWindows[i] && IsWindow(state->pControlWindows[i]))
                DestroyWindow(state->pControlWindows[i]);
        LocalFree(state->pControlWindows);
        state->pControlWindows = nullptr;
    }
    if (state->pSavedProcs) {
        LocalFree(state->pSavedProcs);
        state->pSavedProcs = nullptr;
    }
    if (state->pTemplates) {
        for (BYTE*& copy : state->pTemplates->copies)
            if (copy) {
                LocalFree(copy);
                copy = nullptr;
            }
        state->pTemplates->count = 0;
    }
    if (state->dwFlags & MYTAB_FLAG_REBUILD) return;
    if (state->pTemplates) LocalFree(state->pTemplates);
    if (state->pOwnerPages) LocalFree(state->pOwnerPages);
    if (state->pItemTable) LocalFree(state->pItemTable);
    if (state->pLayout) LocalFree(state->pLayout);
    if (state->pCreationList) {
        // Released with delete, unlike the LocalAlloc blocks above, so the list must be made with
        // new and its entries with new[].
        delete[] state->pCreationList->entries;
        delete state->pCreationList;
    }
    state->pTemplates = nullptr;
    state->pOwnerPages = nullptr;
    state->pItemTable = nullptr;
    state->pLayout = nullptr;
    state->pCreationList = nullptr;
}
