// The Per Page Setting dialog's commands on its lists: the working copies, loading a row into the
// editor, the popups, adding, deleting and moving entries, changing list, OK and Cancel.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "constraints/constraint_engine.h"
#include "constraints/constraint_work_area.h"
#include "dialogs/device/popup_layout.h"
#include "dproc_exports.h"
#include "base/feature_work_banks.h"
#include "base/inter_sheet_lists.h"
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
#include "dialogs/perpage/perpage_dialog_parts.h"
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

// Carries out the dialog's list commands on working copies, while the sheet's own lists change
// only through ReplaceSheetList. A command typically checks the current entry, changes the array,
// brings the view rows and per-slot tables into step, then reloads the editor and refreshes the
// preview. View rows hold pointers to entries, so a command that moves entries in memory must set
// those pointers again. Popups work on the session's data, so HandOver runs before they open. OK
// copies the working lists to the sheet; Cancel puts back the lists, settings, marks and engine
// records saved earlier.
void Redraw(HWND dlg, BOOL on) {
    SendMessageW(View(dlg), WM_SETREDRAW, on, 0);
    if (on) InvalidateRect(View(dlg), nullptr, TRUE);
}

// ---- Copies of the lists --------------------------------------------------------------------------

ConstraintWorkArea* Engine(HWND dlg) {
    SheetPage* s = PageOf(dlg);
    return s ? WorkAreaFields(GetSessionWorkArea(s)) : nullptr;
}

// Brings a list's entries in line with the present model and profiles: unnamed entries get the
// "none" text, an output size missing from the option list becomes 0, and a profile that can't be
// found is dropped. It uses the value combo as its source of profiles, so the combo's former
// content is lost when profiles are supported.
void PrepareWorkEntries(HWND dlg, PerPageList* l) {
    const ModelData* m = Model();
    WCHAR none[128];
    NoneEntryName(none, 128);
    WCHAR noProfile[64];
    NoneProfileName(noProfile, 64);
    const bool profiles = m && m->EntryPaperType != 1 && m->PPS_PaperProfile;
    // The sheet's profiles, as the per-page value combo lists them.
    if (profiles) InitProfileComboPerPage(dlg, PageOf(dlg));
    for (LONG i = 0; l && l->pEntries && i < static_cast<LONG>(l->dwCount); ++i) {
        auto* e = reinterpret_cast<ISPerPage*>(l->pEntries + static_cast<size_t>(i) * PER_PAGE_ENTRY_SIZE);
        if (!e->nPPSEntryNameIndex) std::memcpy(e->szPPSEntryName, none, sizeof none);
        if (m && m->PPS_OutPaperSize && !FindOption(SettingList(11), e->nOutPaperSize)) e->nOutPaperSize = 0;
        if (profiles && e->nPaperProFileInfoIndex) {
            bool found = false;
            HWND combo = GetDlgItem(dlg, kValueCombo);
            const LRESULT n = combo ? SendMessageW(combo, CB_GETCOUNT, 0, 0) : 0;
            // The reference is compared and cleared in a local record, then copied back into the
            // entry as bytes.
            OemPaperProfile ref;
            std::memcpy(&ref, &e->nPPSPPFValue, sizeof ref);
            for (LRESULT k = 0; k < n && !found; ++k) {
                const auto* p = reinterpret_cast<const PaperProfileEntry*>(
                    SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(k), 0));
                // CB_GETITEMDATA reports failure as CB_ERR, which must not be followed as a
                // pointer. Items with profile index 0 are passed over and so can't match an entry.
                if (p && p != reinterpret_cast<const PaperProfileEntry*>(CB_ERR) && p->Value.nPPFIndex) {
                    const OemPaperProfile v = p->Value;
                    found = EqualProfileRefs(&v, &ref);
                }
            }
            // Clearing the index as well as the reference makes the test below write the "none"
            // name for this entry too.
            if (!found) {
                ClearPaperProfileRef(&ref);
                std::memcpy(&e->nPPSPPFValue, &ref, sizeof ref);
                e->nPaperProFileInfoIndex = 0;
            }
        }
        if (!e->nPaperProFileInfoIndex) std::memcpy(e->nPPSPPFValue.szPPFName, noProfile, sizeof noProfile);
    }
}

// The pointers are set to null after freeing, so a second call finds nothing to free.
void FreeCopies() {
    PerPageEditState* s = PerPageEdit();
    for (int i = 0; i < PER_PAGE_LIST_COUNT; ++i) {
        if (s->pWorkLists[i]) FreeInterSheetList(s->pWorkLists[i]);
        if (s->pCancelLists[i]) FreeInterSheetList(s->pCancelLists[i]);
        s->pWorkLists[i] = s->pCancelLists[i] = nullptr;
    }
}

// The sheet's list i replaced by a copy of `from`.
void ReplaceSheetList(HWND dlg, int i, const PerPageList* from) {
    // The copy is made before the old list is freed: if copying fails, the sheet keeps its former
    // list. The source stays with the caller, so working and cancel copies can be handed over
    // repeatedly and still need FreeCopies.
    ConstraintWorkArea* w = Engine(dlg);
    if (!w || !w->PerPage.pLists[i] || !from) return;
    PerPageList* copy = CopyInterSheetList(from);
    if (!copy) return;
    FreeInterSheetList(w->PerPage.pLists[i]);
    w->PerPage.pLists[i] = copy;
}

size_t EngineTableBytes() { return static_cast<size_t>(PER_PAGE_LIST_COUNT) * WORK_BANK_SIZE; }

// ---- Rows -----------------------------------------------------------------------------------------

void LoadRowIntoEditor(HWND dlg, LONG row) {
    // The row is stored first because PublishState at the end derives the edited index from it.
    // The entry is copied into WorkEntry, so edits there reach the list only when stored back; the
    // start and end rows load a reset entry and an empty page text.
    PerPageEditState* s = PerPageEdit();
    s->nCurRow = row;
    if (ISPerPage* e = IsEntryRow(dlg, row) ? EntryAt(row - 1) : nullptr) {
        std::memcpy(&s->WorkEntry, e, sizeof *e);
        WCHAR text[34];
        PageText(*e, text);
        SetPageEditText(dlg, text);
    } else {
        ResetWorkEntry();
        SetPageEditText(dlg, u"");
    }
    PublishState(dlg);
}

// The selection is set before the refill, which is asked to keep it.
void SelectSettingRow0(HWND dlg) {
    SendDlgItemMessageW(dlg, kSettingList, LB_SETCURSEL, 0, 0);
    FillPerPageSettingList(dlg, true);
}

// Each combo is filled before its value is selected, as a refill would lose the selection.
void RefreshEditor(HWND dlg) {
    FillPerPageValueCombo(dlg);
    SelectPerPageValue(dlg);
    FillTabPositionCombo(dlg);
    SelectTabPosition(dlg);
    ShowInsertPageRange(dlg);
    ShowInsertPageNum(dlg);
}

// ---- Popups ---------------------------------------------------------------------------------------

void HandOver(HWND dlg) {
    // Numbering comes first so that the copy given to the sheet carries it. Only the current list
    // is handed over; the others reach the sheet on OK.
    Renumber(dlg);
    PublishState(dlg);
    const PerPageEditState* s = PerPageEdit();
    if (s->nCurList >= 0 && s->nCurList < PER_PAGE_LIST_COUNT)
        ReplaceSheetList(dlg, s->nCurList, s->pWorkLists[s->nCurList]);
}

LONG OpenPopup(HWND dlg, WORD id, DLGPROC proc) {
    HandOver(dlg);
    return MyDialogBox(ProcDialogResourceModule(), dlg, id, proc, reinterpret_cast<LPARAM>(PageOf(dlg)));
}

void AfterFinishingPopup(HWND dlg) {
    RunEngine(dlg, 0);
    ApplyPerPageDialogMarks(dlg);
    ShowHintText(dlg, PageOf(dlg), kDialog, FALSE);
    RefreshPreview(dlg);
}

// The tab counts of both sets are saved before the popup runs, as that is the only way to tell
// afterwards whether the numbering of tab entries still fits.
void OnIndexPaper(HWND dlg) {
    const LONG sets = TabSetCount();
    if (!sets) return;
    PerPageList* l = CurList();
    TabPaper before1 = {}, before2 = {};
    if (l) std::memcpy(&before1, l->TabPaper1, sizeof before1), std::memcpy(&before2, l->TabPaper2, sizeof before2);
    OpenPopup(dlg, sets == 2 ? 209 : 140, IndexPaperDlgProc);
    FillTabPositionCombo(dlg);
    SelectTabPosition(dlg);
    // The list is looked up again after the popup instead of relying on the earlier pointer.
    if ((l = CurList())) {
        TabPaper after1, after2;
        std::memcpy(&after1, l->TabPaper1, sizeof after1);
        std::memcpy(&after2, l->TabPaper2, sizeof after2);
        // With a different tab count the old positions no longer apply, so each tab entry goes
        // back to position 0 before NumberTabEntries runs. If a set goes from 5 tabs to 8, for
        // example, entries of both sets are reset, not just those of the changed one.
        if (after1.nNumberOfTab != before1.nNumberOfTab || after2.nNumberOfTab != before2.nNumberOfTab) {
            for (LONG i = 0; i < EntryCount(l); ++i)
                if (EntryAt(i)->fgUseTabPaper) EntryAt(i)->TabText.nTabPos = 0;
            NumberTabEntries(dlg, TRUE);
        }
    }
    RefreshPreview(dlg);
    PerPageEditState* s = PerPageEdit();
    FillPerPageListView(dlg, PageOf(dlg), FALSE);
    SelectRow(dlg, s->nCurRow);
    // The current entry may have been renumbered above, so WorkEntry is loaded again before the
    // editor controls are filled from it.
    if (ISPerPage* e = CurrentRowEntry(dlg)) {
        std::memcpy(&s->WorkEntry, e, sizeof *e);
        FillPerPageSettingList(dlg, true);
        FillPerPageValueCombo(dlg);
        SelectPerPageValue(dlg);
    }
}

// ---- Commands -------------------------------------------------------------------------------------

void OnListChanged(HWND dlg) {
    PerPageEditState* s = PerPageEdit();
    OEMDEV* o = Settings(dlg);
    if (!o) return;
    const LONG old = o->CoverMFP.nPerPageList;
    // The combo already shows the new choice at this point. When the current list fails its check,
    // the old number is selected again so that combo and settings agree, and the focus goes to the
    // page edit.
    if (IsEntryRow(dlg, s->nCurRow) && !CheckPerPageList(dlg)) {
        SelectRowByValue(dlg, kListCombo, old);
        Focus(dlg, kPageEdit);
        return;
    }
    const OptionItem* chosen = SelectedRow(dlg, kListCombo);
    if (!chosen) return;
    RunChange(
        PopupRoad(dlg, PageOf(dlg), nullptr, kListCombo, kDialog), {OEM_MEMBER(o, CoverMFP.nPerPageList)},
        [o, chosen](HWND d, SheetPage*) {
            o->CoverMFP.nPerPageList = static_cast<SHORT>(chosen->nValue);
            PublishState(d);
            return true;
        },
        [o](HWND d, SheetPage*) { SelectRowByValue(d, kListCombo, o->CoverMFP.nPerPageList); });
    // The outcome is read from the settings, not from the combo, so a change that leaves the
    // number as it was reloads nothing.
    const LONG now = o->CoverMFP.nPerPageList;
    if (now != old) {
        // Renumber has to run while nCurList still names the list being left. The setting counts
        // from 1 and nCurList from 0, so choosing list 3 sets nCurList to 2.
        Renumber(dlg);
        s->nCurList = now - 1;
        NumberTabEntries(dlg, FALSE);
        FillPerPageListView(dlg, PageOf(dlg), FALSE);
        SendDlgItemMessageW(dlg, kSettingList, LB_SETCURSEL, 0, 0);
        s->nCurRow = 0;
        ResetWorkEntry();
        SetPageEditText(dlg, u"");
        SelectRow(dlg, 0);
        FillPerPageSettingList(dlg, true);
        RefreshEditor(dlg);
        MarkEasySetChanged(PageOf(dlg));
    }
    SetEnableStates(dlg);
    RefreshPreview(dlg);
}

// Appends a fresh entry at the end of the current list and makes it the edited row. bAdding is
// raised for the whole command, so every early return has to lower it again, and those after
// Redraw(FALSE) must also turn drawing back on.
void OnAdd(HWND dlg) {
    PerPageEditState* s = PerPageEdit();
    s->bAdding = TRUE;
    if (IsEntryRow(dlg, s->nCurRow) && !CheckPerPageList(dlg)) {
        Focus(dlg, kPageEdit);
        s->bAdding = FALSE;
        return;
    }
    PerPageList* l = CurList();
    if (!l || EntryCount(l) >= EntryLimit()) {
        s->bAdding = FALSE;
        return;
    }
    Redraw(dlg, FALSE);
    Renumber(dlg);
    const DWORD count = l->dwCount;
    // The list's blocks come from the process heap, as its copies free them.
    auto* owned = static_cast<BYTE*>(
        HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, (static_cast<SIZE_T>(count) + 1) * PER_PAGE_ENTRY_SIZE));
    if (!owned) {
        Redraw(dlg, TRUE);
        s->bAdding = FALSE;
        return;
    }
    BYTE* old = l->pEntries;
    // The old block is released only after its entries are copied, and a failed allocation has
    // already returned with the list untouched.
    if (count && old) std::memcpy(owned, old, static_cast<size_t>(count) * PER_PAGE_ENTRY_SIZE);
    if (old) HeapFree(GetProcessHeap(), 0, old);
    l->pEntries = owned;
    l->dwCount = count + 1;
    ISPerPage* fresh = EntryAt(static_cast<LONG>(count));
    MakeFreshPerPageEntry(fresh);
    fresh->nIndex = static_cast<LONG>(count) + 1;
    ResetWorkEntry();
    HWND view = View(dlg);
    // The entries now live in a new block, so each existing row gets the new address of its entry.
    // Array position i belongs to view row i + 1, because row 0 is the start row.
    for (LONG i = 0; i < static_cast<LONG>(count); ++i) {
        LVITEMW item{};
        item.mask = LVIF_PARAM;
        item.iItem = i + 1;
        item.lParam = reinterpret_cast<LPARAM>(EntryAt(i));
        SendMessageW(view, LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
    }
    const LONG rows = ViewRows(dlg);
    // The new row takes the end row's index and pushes that row down. With 3 entries there are 5
    // rows, so the entry goes in at row 4 and the end row becomes row 5; an empty list with its
    // two rows gives row 1.
    const LONG at = rows <= 1 ? 1 : rows - 1;
    InsertPerPageListItem(view, at, fresh);
    Redraw(dlg, TRUE);
    s->nCurRow = at;
    std::memcpy(&s->WorkEntry, fresh, sizeof *fresh);
    SelectRow(dlg, at);
    SendMessageW(view, LVM_ENSUREVISIBLE, static_cast<WPARAM>(at), FALSE);
    SetPageEditText(dlg, u"");
    SelectSettingRow0(dlg);
    FillPerPageValueCombo(dlg);
    SelectPerPageValue(dlg);
    ShowInsertPageRange(dlg);
    ShowInsertPageNum(dlg);
    // Setting an edit control's text sends EN_CHANGE before the call returns, so bBusy is held
    // just around it.
    s->bBusy = TRUE;
    SetDlgItemTextW(dlg, kCaptionEdit, u"");
    s->bBusy = FALSE;
    Focus(dlg, kPageEdit);
    PublishState(dlg);
    SetEnableStates(dlg);
    RefreshPreview(dlg);
    s->bAdding = FALSE;
}

// Removes the current entry together with its engine record and tab slots, then moves the
// selection to whatever took its row. The tables are shifted using the count taken before the
// deletion.
void OnDelete(HWND dlg) {
    PerPageEditState* s = PerPageEdit();
    PerPageList* l = CurList();
    const LONG row = s->nCurRow;
    if (!l || !IsEntryRow(dlg, row)) return;
    Redraw(dlg, FALSE);
    Renumber(dlg);
    const LONG position = row - 1;
    const LONG countBefore = EntryCount(l);
    // The engine's records of the later entries move down with them.
    if (FeatureWorkEntry* banks = FeatureWorkBanks()) {
        FeatureWorkEntry* list = banks + static_cast<size_t>(s->nCurList) * WORK_BANK_SLOTS;
        // The later records close the gap and the removed one is parked in the last used slot.
        // With 5 entries and row 2 deleted, position is 1: records 2 to 4 move to 1 to 3, and the
        // old record 1 goes to slot 4. Deleting the last entry needs no move.
        if (countBefore > position + 1) {
            FeatureWorkEntry gone = list[position];
            std::memmove(list + position, list + position + 1,
                         static_cast<size_t>(countBefore - position - 1) * sizeof(FeatureWorkEntry));
            list[countBefore - 1] = gone;
        }
    }
    std::memmove(s->TabNumbers + position, s->TabNumbers + position + 1,
                 static_cast<size_t>(PER_PAGE_TAB_SLOTS - position - 1) * sizeof(LONG));
    std::memmove(s->TabPages + position, s->TabPages + position + 1,
                 static_cast<size_t>(PER_PAGE_TAB_SLOTS - position - 1) * sizeof(LONG));
    DeleteInterSheetEntry(l, static_cast<DWORD>(position));
    HWND view = View(dlg);
    SendMessageW(view, LVM_DELETEITEM, static_cast<WPARAM>(row), 0);
    // Every remaining entry gets its 1-based index again, and its row is pointed at the address it
    // now has.
    for (LONG i = 0; i < EntryCount(l); ++i) {
        ISPerPage* e = EntryAt(i);
        e->nIndex = i + 1;
        LVITEMW item{};
        item.mask = LVIF_PARAM;
        item.iItem = i + 1;
        item.lParam = reinterpret_cast<LPARAM>(e);
        SendMessageW(view, LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
    }
    if (countBefore >= 2) {
        Renumber(dlg);
        NumberTabEntries(dlg, TRUE);
    }
    // The same row number now shows the following entry. If the last of 3 entries goes, 4 rows
    // remain and row 3 is the end row, so the editor below is loaded from the template instead of
    // an entry.
    LONG now = row < ViewRows(dlg) ? row : ViewRows(dlg) - 1;
    if (now < 0) now = 0;
    SelectRow(dlg, now);
    Redraw(dlg, TRUE);
    s->nCurRow = now;
    if (ISPerPage* e = IsEntryRow(dlg, now) ? EntryAt(now - 1) : nullptr)
        std::memcpy(&s->WorkEntry, e, sizeof *e);
    else
        std::memcpy(&s->WorkEntry, &PerPageEntryTemplate(), sizeof s->WorkEntry);
    WCHAR text[34];
    PageText(s->WorkEntry, text);
    SetPageEditText(dlg, text);
    SelectSettingRow0(dlg);
    SendMessageW(view, LVM_ENSUREVISIBLE, static_cast<WPARAM>(now), FALSE);
    FillPerPageValueCombo(dlg);
    SelectPerPageValue(dlg);
    ShowInsertPageNum(dlg);
    // The engine runs after WorkEntry is reloaded, because RunEngine publishes a pointer to it;
    // the marks are applied from that run.
    RunEngine(dlg, 0);
    ApplyPerPageDialogMarks(dlg);
    SetEnableStates(dlg);
    RefreshPreview(dlg);
    if (IsEntryRow(dlg, now) && !CheckPerPageEntry(dlg)) Focus(dlg, kPageEdit);
}

// Exchanges the contents of two entries, not their places in memory, so the pointers held by the
// view rows stay valid and only the row texts need setting again. The engine records, tab numbers
// and tab pages are swapped too, since they are found by array position. Callers must pass entry
// rows and renumber afterwards.
void SwapRows(HWND dlg, LONG r, LONG t) {
    PerPageEditState* s = PerPageEdit();
    const LONG a = r - 1, b = t - 1;
    if (FeatureWorkEntry* banks = FeatureWorkBanks()) {
        FeatureWorkEntry* list = banks + static_cast<size_t>(s->nCurList) * WORK_BANK_SLOTS;
        const FeatureWorkEntry keep = list[a];
        list[a] = list[b];
        list[b] = keep;
    }
    ISPerPage* ea = EntryAt(a);
    ISPerPage* eb = EntryAt(b);
    if (!ea || !eb) return;
    ISPerPage keep;
    std::memcpy(&keep, ea, sizeof keep);
    std::memcpy(ea, eb, sizeof keep);
    std::memcpy(eb, &keep, sizeof keep);
    std::swap(s->TabNumbers[a], s->TabNumbers[b]);
    std::swap(s->TabPages[a], s->TabPages[b]);
    SetPerPageRowTexts(View(dlg), r, TRUE);
    SetPerPageRowTexts(View(dlg), t, TRUE);
}

void OnMove(HWND dlg, bool up) {
    PerPageEditState* s = PerPageEdit();
    const LONG row = s->nCurRow;
    if (!IsEntryRow(dlg, row)) return;
    if (!CheckPerPageEntry(dlg)) {
        Focus(dlg, kPageEdit);
        return;
    }
    const LONG target = up ? row - 1 : row + 1;
    // An entry can't pass the start or end row. With 3 entries and 5 rows, moving row 3 down fails
    // because 4 reaches the end row's index, and moving row 1 up fails as well.
    if (up ? row <= 1 : row + 1 >= ViewRows(dlg) - 1) return;
    SwapRows(dlg, row, target);
    Renumber(dlg);
    // The current row follows the moved entry, so the user keeps editing the same one and can move
    // it repeatedly.
    s->nCurRow = target;
    SelectRow(dlg, target);
    InvalidateRect(View(dlg), nullptr, FALSE);
    SelectSettingRow0(dlg);
    FillPerPageValueCombo(dlg);
    SelectPerPageValue(dlg);
    PublishState(dlg);
    SetEnableStates(dlg);
    RefreshPreview(dlg);
}

// Returns false with the dialog still open when a check fails, and nothing has been copied to the
// sheet by then. The page text may hold 14 or 20 characters depending on the model's tab paper
// support, the caption 300.
bool OnOk(HWND dlg) {
    PerPageEditState* s = PerPageEdit();
    SheetPage* session = PageOf(dlg);
    if (IsEntryRow(dlg, s->nCurRow) && !CheckPerPageList(dlg)) {
        Focus(dlg, kPageEdit);
        return false;
    }
    const ModelData* m = Model();
    if (!ValidateTextBox(dlg, session, kPageEdit, FALSE, 0, 0, m && m->PPS_TabPaper ? 14 : 20)) return false;
    if (!ValidateTextBox(dlg, session, kCaptionEdit, FALSE, 0, 0, 300)) return false;
    // The last renumbering must precede the copying, because the sheet receives copies and would
    // miss later changes to the working lists.
    Renumber(dlg);
    for (int i = 0; i < PER_PAGE_LIST_COUNT; ++i) ReplaceSheetList(dlg, i, s->pWorkLists[i]);
    EndDialog(dlg, IDOK);
    return true;
}

// Restoring the sheet's lists is needed even without OK, because opening a popup has already put a
// working copy there. Settings and engine records are restored only where a saved copy exists.
void OnCancel(HWND dlg) {
    PerPageEditState* s = PerPageEdit();
    if (OEMDEV* o = Settings(dlg); o && g_savedSettings) std::memcpy(o, g_savedSettings.get(), sizeof *o);
    for (int i = 0; i < PER_PAGE_LIST_COUNT; ++i) ReplaceSheetList(dlg, i, s->pCancelLists[i]);
    // ListOption takes list numbers from 1, while the saved marks are indexed from 0.
    for (int n = 1; n <= PER_PAGE_LIST_COUNT; ++n)
        if (OptionItem* o = ListOption(n)) RowMark(o) = static_cast<LONG>(s->nSavedListMarks[n - 1]);
    if (FeatureWorkEntry* banks = FeatureWorkBanks(); banks && s->pSavedEngineEntries)
        std::memcpy(banks, s->pSavedEngineEntries, EngineTableBytes());
    EndDialog(dlg, IDCANCEL);
}

}  // namespace perpage
