// The "Add / Edit" group of the Per Page Setting dialog: the page text of the selected entry, one
// setting at a time through the setting list and the value combo, the tab position and caption of a
// tab-paper entry and the sheets a post-inserter entry inserts. Every change is made on WorkEntry,
// checked by the constraint engine and, when accepted, written into the row's entry.
#include <cstdio>
#include <cstring>

#include "constraints/constraint_engine.h"
#include "base/devmode_merge.h"
#include "base/locale_paper.h"
#include "framework/framework.h"
#include "framework/hints.h"
#include "framework/page_param.h"
#include "framework/text_rules.h"
#include "framework/preview/sheet_geometry.h"
#include "dialogs/layout/layout_dialogs.h"
#include "framework/popup_kit.h"
#include "model_data.h"
#include "oemdev.h"
#include "framework/option_rows.h"
#include "framework/page_neighbours.h"
#include "device/papers/papers.h"
#include "dialogs/perpage/perpage_internal.h"
#include "proc_state.h"
#include "startup/startup.h"
#include "texts/list_headings.h"
#include "texts/ui_texts.h"
#include "win/commctrl.h"
#include "win/memory.h"
#include "win/strings.h"
#include "win/user.h"
#include "ids/layout_popups_ids.h"
#include "texts/message_ids.h"

namespace perpage {

namespace {

// Upper limit for the generated positions; FillTabPositionCombo cuts a larger set down to it, so
// the array below cannot overrun.
constexpr int kTabPositionSlots = 15;

// The built-in tab position list: "TabContinue" and the generated positions of the set.
struct TabPositionList {
    // Index 0 is "TabContinue", 1 to n are the positions, and n + 1 is an end row with an empty
    // name. With the full 15 positions the end row is items[16], the last element.
    OptionItem items[1 + kTabPositionSlots + 1];
};
// The tab combo stores pointers into this table as its item data, so the table must stay in place
// as long as the combo has rows.
TabPositionList g_tabs;

// The entry the editor shows: the template while the user declined the engine's correction.
const ISPerPage& Shown() {
    // Only for reading: the code that stores values still works on WorkEntry, so while the flag is
    // set the controls can show something other than what WorkEntry holds.
    const PerPageEditState* s = PerPageEdit();
    return s->WorkEntry.fgConflictDeclined ? PerPageEntryTemplate() : s->WorkEntry;
}

// Setting a control's text sends EN_CHANGE before the call returns, and the change handlers ignore
// it while this is on. It is a flag and not a counter: a nested Busy(false) would also end the
// outer section.
void Busy(bool on) { PerPageEdit()->bBusy = on ? TRUE : FALSE; }

// The mark of the per-page value combo in an entry paper's stop bits.
constexpr DWORD kPerPageStop = 0x10;

// Entry papers the device refuses for the entry's paper source, and envelopes, are marked.
void MarkEntryPapers(HWND dlg) {
    PaperSourceArea* a = PaperSources(PageOf(dlg));
    const OEMDEV* o = Settings(dlg);
    if (!a || !o) return;
    const LONG source = PerPageEdit()->WorkEntry.nPaperSource;
    // An entry that takes the document's paper source is checked against the default source of the
    // document settings.
    const LONG tray = source == PER_PAGE_SOURCE_DOCUMENT ? o->nDefaultSource : source;
    for (LONG k = 0; k < ENTRY_PAPER_SLOTS; ++k) {
        EntryPaperName& e = a->EntryPapers.Entries[k];
        e.wIcon = 32515;
        const bool stop =
            AskCheckStopEntryPaper(e.wWeight, tray, kValueCombo, 6, o->bPerfectBinding, nullptr) || e.wMediaType == 270;
        // Only the bit of this combo is set or cleared; the other stop bits of the record stay as
        // they are.
        e.dwStop = stop ? e.dwStop | kPerPageStop : e.dwStop & ~kPerPageStop;
    }
}

// One constraint pass for the control, and the dialog's own marks after it.
LONG Recheck(HWND dlg, int id) {
    // The dialog's marks are ORed into the rows after the engine's pass, and callers get the
    // engine's answer unchanged.
    const LONG answer = RunEngine(dlg, id);
    ApplyPerPageDialogMarks(dlg);
    return answer;
}

// A row with an empty name ends an option list, so an empty first name means that there are no
// options.
bool ListHasOptions(const OptionItem* l) { return l && l->szName[0]; }

// Whether the setting row is offered for the shown entry.
bool Offered(const PerPageSettingRow& r) {
    const ModelData* m = Model();
    if (!m) return false;
    const OptionItem* list = reinterpret_cast<const OptionItem*>(r.pList);
    const ISPerPage& e = Shown();
    // True when the entry's present value is itself a row of the setting's list; most settings are
    // left out when it is not.
    auto has = [&] { return FindOption(list, EntryValue(e, r.nKind)) != nullptr; };
    switch (r.nKind) {
        case 1: return has();
        case 6: return TabSetCount() != 0 && has();
        // Kind 2 needs no check of its value, because FillPerPageSettingList first turns a source
        // that the list lacks into the document's source.
        case 2: return m->PPS_PaperSrc && ListHasOptions(list);
        // Kinds 10 and 12 exclude each other: EntryPaperType 1 gives entry names, every other type
        // gives paper profiles.
        case 10: return m->EntryPaperType == 1 && m->PPS_EntryPaperName;
        case 11: return m->PPS_OutPaperSize && has();
        case 12: return m->EntryPaperType != 1 && m->PPS_PaperProfile;
        case 14: return m->PPS_FeedDirection != 0;
        case 3: return m->PPS_Staple && has();
        case 15: return m->PPS_StapleWidth != 0;
        case 4: return m->PPS_FinishStapling && ListHasOptions(list) && has();
        case 5: return m->PPS_HolePunch && ListHasOptions(list) && has();
        case 13: return m->PPS_GlossyMode && ListHasOptions(list) && has();
        default: return false;
    }
}

// The text of the shown value of a setting.
void ValueText(LONG kind, WCHAR* text, size_t chars) {
    text[0] = 0;
    const ISPerPage& e = Shown();
    // For these two kinds the text comes from the entry through the column text, as their values
    // are not rows of an OptionItem list.
    if (kind == 10 || kind == 12) {
        GetPerPageColumnText(kind, &e, text, chars);
        return;
    }
    if (const WCHAR* t = OptionText(SettingList(kind), EntryValue(e, kind)))
        lstrcpynW(text, t, static_cast<int>(chars));
}

const PerPageSettingRow* SelectedSetting(HWND dlg) {
    const LRESULT sel = SendDlgItemMessageW(dlg, kSettingList, LB_GETCURSEL, 0, 0);
    if (sel < 0) return nullptr;
    // The item data is the index in PerPageSettings(), which differs from the list position as
    // soon as a setting is not offered. If table row 1 is skipped, list position 1 holds table row
    // 2. LB_ERR is -1 and fails the range test.
    const LRESULT row = SendDlgItemMessageW(dlg, kSettingList, LB_GETITEMDATA, static_cast<WPARAM>(sel), 0);
    return row >= 0 && row < PER_PAGE_SETTINGS ? &PerPageSettings()[row] : nullptr;
}

void UpdateKind(HWND dlg) {
    const PerPageSettingRow* r = SelectedSetting(dlg);
    // Kind 0 stands for no selected setting.
    PerPageEdit()->nCurKind = r ? r->nKind : 0;
}

void Warn(HWND dlg, LONG text, LONG second, LONG v1 = 0, LONG v2 = 0) {
    MsgBoxById(dlg, MSG_SETTING_ERROR, text, second, MB_OK | MB_ICONWARNING, v1, v2);
}

void PageEditText(HWND dlg, WCHAR (&text)[33]) {
    // Clearing all 33 characters matters to OnPageTextChanged, which copies a fixed 20 of them
    // into the entry and would otherwise store leftovers after a short text.
    std::memset(text, 0, sizeof text);
    GetDlgItemTextW(dlg, kPageEdit, text, 33);
}

// Checks one page text alone; 0 when it passes.
LONG CheckText(const ISPerPage& e, const WCHAR* text) {
    // The limits are handed over separately, before parsing. The parsed ranges are thrown away;
    // only the code counts here, and it depends on the entry's print type, source and tab paper
    // flag as well as on the text.
    SetPageRangeLimits(HighestPage(), HighestPage());
    PageRange ranges[PAGE_RANGE_TEXT_CHARS];
    LONG count = 0;
    return ParsePageRanges(text, e.nPrintType, e.nPaperSource, e.fgUseTabPaper, ranges, PAGE_RANGE_TEXT_CHARS, &count);
}

void SelectTabItem(HWND dlg, LONG value) {
    HWND c = GetDlgItem(dlg, kTabCombo);
    const LRESULT n = c ? SendMessageW(c, CB_GETCOUNT, 0, 0) : 0;
    // The selection is removed first, so a value that the combo does not list leaves it without a
    // selection instead of with the old one.
    SendMessageW(c, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    for (LRESULT i = 0; i < n; ++i) {
        const auto* o = reinterpret_cast<const OptionItem*>(SendMessageW(c, CB_GETITEMDATA, static_cast<WPARAM>(i), 0));
        if (o && o != reinterpret_cast<const OptionItem*>(CB_ERR) && o->nValue == value) {
            SendMessageW(c, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
            return;
        }
    }
}

// ---- Value chosen ---------------------------------------------------------------------------------

void OnValueChosen(HWND dlg) {
    // The new value goes into WorkEntry, then into the row, and then through the engine. A refusal
    // at any step copies the kept entry back, and the forced store near the end writes that copy
    // over whatever the row had already received. The lists, tab numbers and preview are refreshed
    // in both cases.
    PerPageEditState* s = PerPageEdit();
    const ModelData* m = Model();
    if (s->bBusy) return;
    if (m && m->PPS_OutPaperSize && SendDlgItemMessageW(dlg, kValueCombo, CB_GETCURSEL, 0, 0) < 0) return;
    ISPerPage kept;
    std::memcpy(&kept, &s->WorkEntry, sizeof kept);
    const SHORT keptSize = kept.nOutPaperSize;
    StorePerPageValue(dlg);
    bool undo = false, tabRefused = false;
    const OptionItem* chosen = SelectedRow(dlg, kValueCombo);
    if (m && m->PPS_OutPaperSize && s->nCurKind == 11 && chosen && chosen->nValue == PER_PAGE_OUT_USER_SIZE) {
        // The engine is asked before the popup opens, so the user does not enter a size for an
        // entry that cannot take one.
        if (RunEngine(dlg, kValueCombo) == 101) {
            undo = true;
        } else {
            // A choice made with Enter opens the popup only every second time: with bEnterToggle
            // off it opens and the flag goes on, with the flag on it stays shut and the flag goes
            // off. A choice made without Enter opens it each time and leaves the flag alone.
            const bool enter = GetKeyState(VK_RETURN) < 0;
            bool open = !enter;
            if (enter) {
                open = !s->bEnterToggle;
                s->bEnterToggle = !s->bEnterToggle;
            }
            if (open) {
                SheetPage* session = PageOf(dlg);
                SetPopupPreviewMode(session, TRUE);
                // The popup works on this entry only between the two SetUserPaperEntry calls; the
                // preview mode is switched on and off around it in the same way.
                SetUserPaperEntry(&s->WorkEntry);
                const LONG answer = MyDialogBox(ProcDialogResourceModule(), dlg, IDD_PER_PAGE_USER_DEFINED_PAPER,
                                                UserPaperDlgProc, reinterpret_cast<LPARAM>(session));
                SetUserPaperEntry(nullptr);
                SetPopupPreviewMode(session, FALSE);
                // Leaving the popup without OK is not an undo: the old size number returns, and
                // the steps below go on with it.
                if (answer != IDOK) s->WorkEntry.nOutPaperSize = keptSize;
            }
        }
    }
    if (!undo) {
        // The popup may have been left with the old size put back, so the combo has to follow
        // WorkEntry again.
        SelectPerPageValue(dlg);
        WCHAR text[34] = {};
        std::memcpy(text, s->WorkEntry.szPageNumber, sizeof s->WorkEntry.szPageNumber);
        // The page text has not changed, but the new value can alter the print type or source it
        // is parsed with, so a text that passed before may now be refused.
        if (CheckText(s->WorkEntry, text) == PAGE_RANGE_TAB_PAPER) {
            Warn(dlg, 294, 0);
            tabRefused = true;
        }
        // The row receives the value before the engine pass. This fails only when the current row
        // has no entry.
        if (!StoreWorkEntryToRow(dlg, false)) undo = true;
    }
    if (!undo && !tabRefused) {
        const LONG answer = Recheck(dlg, kValueCombo);
        if (m && m->PPS_OutPaperSize)
            for (const OptionItem* o = SettingList(11); o && o->szName[0]; o = NextRow(o)) {
                // Sizes that the paper rule reports are marked as well, but only where the row has
                // no mark yet, so an existing mark is not overwritten.
                LONG message = 0;
                if (!RowMark(o) && GetPerPagePaperRule(o->nValue, &message)) RowMark(const_cast<OptionItem*>(o)) = 1;
            }
        if (answer == 100 || answer == 101 || answer == 104) undo = true;
    }
    if (undo || tabRefused) {
        // The list's own option loses its mark together with the refused value, since the entry
        // returns to what it was.
        const OptionItem* listOption = SelectedRow(dlg, kListCombo);
        if (listOption) RowMark(const_cast<OptionItem*>(listOption)) = 0;
        std::memcpy(&s->WorkEntry, &kept, sizeof kept);
        SelectPerPageValue(dlg);
    }
    // A changed value can change which settings are offered, besides the text shown beside each
    // name, so the setting list is built anew.
    FillPerPageSettingList(dlg, true);
    if (s->nCurKind == 6) {
        FillTabPositionCombo(dlg);
        SelectTabPosition(dlg);
    }
    StorePerPageValue(dlg);
    // Forced, so that the row is rewritten and shown again even when its bytes already equal
    // WorkEntry.
    StoreWorkEntryToRow(dlg, true);
    if (HWND c = GetDlgItem(dlg, kValueCombo)) SetFocus(c);
    NumberTabEntries(dlg, TRUE);
    SetEnableStates(dlg);
    RefreshPreview(dlg);
}

// ---- Page text ------------------------------------------------------------------------------------

void RejectKeystroke(HWND dlg) {
    // WorkEntry still has the text from before the keystroke, because OnPageTextChanged stores a
    // text only after its checks.
    PerPageEditState* s = PerPageEdit();
    WCHAR text[34] = {};
    std::memcpy(text, s->WorkEntry.szPageNumber, sizeof s->WorkEntry.szPageNumber);
    DWORD start = 0, end = 0;
    // The caret is read before the text is replaced, as setting the text moves it. After a refused
    // character typed behind the "1" of "12" the caret stands at 2, and it goes back to 1.
    SendDlgItemMessageW(dlg, kPageEdit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    Busy(true);
    SetDlgItemTextW(dlg, kPageEdit, text);
    Busy(false);
    const DWORD at = start > 0 ? start - 1 : 0;
    SendDlgItemMessageW(dlg, kPageEdit, EM_SETSEL, at, at);
}

void OnPageTextChanged(HWND dlg) {
    PerPageEditState* s = PerPageEdit();
    if (s->bBusy) return;
    const ModelData* m = Model();
    // Any correction the character check makes in the box must not come back here as another
    // change.
    Busy(true);
    CheckTextBoxChars(dlg, PageOf(dlg), kPageEdit, m && m->PPS_TabPaper ? 14 : 20);
    Busy(false);
    WCHAR text[33];
    PageEditText(dlg, text);
    const LONG code = CheckText(s->WorkEntry, text);
    // Only what can never become valid is taken back at once: a tab paper clash, a lone "0", and
    // for print type 4 any text other than "1". An empty box and the other parse codes pass while
    // the user types; CheckPerPageEntry and CheckPerPageList deal with them later.
    if (code == PAGE_RANGE_TAB_PAPER || lstrcmpW(text, u"0") == 0 ||
        (s->WorkEntry.nPrintType == 4 && lstrcmpW(text, u"1") != 0 && text[0])) {
        RejectKeystroke(dlg);
        return;
    }
    if (HWND c = GetDlgItem(dlg, kPageEdit)) UpdateWindow(c);
    if (ISPerPage* e = CurrentRowEntry(dlg)) {
        std::memset(e->szPageNumber, 0, sizeof e->szPageNumber);
        std::memcpy(e->szPageNumber, text, 20 * sizeof(WCHAR));
        // Here the copy runs from the row to WorkEntry, the reverse of StoreWorkEntryToRow, so the
        // row's other fields win too.
        std::memcpy(&s->WorkEntry, e, sizeof *e);
        WCHAR shown[34] = {};
        std::memcpy(shown, e->szPageNumber, sizeof e->szPageNumber);
        LVITEMW item{};
        item.pszText = shown;
        // Only the text of the first column is replaced, as the item's subitem number is 0; the
        // row is not inserted again while the user types.
        SendDlgItemMessageW(dlg, kListView, LVM_SETITEMTEXTW, static_cast<WPARAM>(s->nCurRow),
                            reinterpret_cast<LPARAM>(&item));
        e->nIndex = s->nCurRow;
        NumberTabEntries(dlg, TRUE);
    }
    SetEnableStates(dlg);
    RefreshPreview(dlg);
}

// ---- Tab position ---------------------------------------------------------------------------------

void OnTabPositionChosen(HWND dlg) {
    PerPageEditState* s = PerPageEdit();
    if (s->bBusy) return;
    const OptionItem* chosen = SelectedRow(dlg, kTabCombo);
    if (!chosen) return;
    const LONG kept = s->WorkEntry.TabText.nTabPos;
    ISPerPage* e = CurrentRowEntry(dlg);
    // WorkEntry and the row's entry change together before the engine pass, and a refusal puts the
    // old position back in both.
    s->WorkEntry.TabText.nTabPos = chosen->nValue;
    if (e) e->TabText.nTabPos = chosen->nValue;
    const LONG answer = Recheck(dlg, kTabCombo);
    if (Refused(answer)) {
        s->WorkEntry.TabText.nTabPos = kept;
        if (e) e->TabText.nTabPos = kept;
        SelectTabItem(dlg, kept);
    }
    ShowHintText(dlg, PageOf(dlg), kDialog, FALSE);
    // After a refusal the position equals the kept one, so the numbering of the other tab entries
    // is left alone.
    if (e && e->TabText.nTabPos != kept) NumberTabEntries(dlg, TRUE);
    RefreshPreview(dlg);
}

// ---- Inserted sheets ------------------------------------------------------------------------------

void OnInsertChanged(HWND dlg) {
    PerPageEditState* s = PerPageEdit();
    ISPerPage* e = CurrentRowEntry(dlg);
    if (!e) return;
    BOOL ok = FALSE;
    const UINT value = GetDlgItemInt(dlg, kInsertEdit, &ok, FALSE);
    // A change that came from the spin control carries the marker set in EditorSpin and must not
    // set the spin position again; a typed number moves the spin control along. This comes before
    // the busy test so that a marker is taken in that case too.
    if (!layout2::TakeSpinMarker(dlg))
        SendDlgItemMessageW(dlg, kInsertSpin, UDM_SETPOS32, 0, static_cast<LPARAM>(value));
    if (s->bBusy) return;
    LONG lower = 1, upper = 999;
    GetInsertLimits(&lower, &upper);
    // An empty or unreadable box counts as 0. With limits 1 and 999 that brings the warning, just
    // as 1000 does, and the entry keeps its former number.
    const LONG v = ok ? static_cast<LONG>(value) : 0;
    if (v < lower || v > upper) {
        Warn(dlg, 2, 54, lower, upper);
        return;
    }
    SendDlgItemMessageW(dlg, kListView, WM_SETREDRAW, FALSE, 0);
    e->nPPSInsertPageNum = static_cast<SHORT>(v);
    std::memcpy(&s->WorkEntry, e, sizeof *e);
    ReinsertRow(dlg, s->nCurRow);
    // The entry is looked up again after the row was inserted anew, and its index is set to the
    // row.
    if ((e = CurrentRowEntry(dlg))) e->nIndex = s->nCurRow;
    SendDlgItemMessageW(dlg, kListView, WM_SETREDRAW, TRUE, 0);
    NumberTabEntries(dlg, TRUE);
}

// ---- Caption --------------------------------------------------------------------------------------

void OnCaptionChanged(HWND dlg) {
    PerPageEditState* s = PerPageEdit();
    if (s->bBusy) return;
    Busy(true);
    CheckTextBoxChars(dlg, PageOf(dlg), kCaptionEdit, 300);
    Busy(false);
    WCHAR text[301] = {};
    GetDlgItemTextW(dlg, kCaptionEdit, text, 301);
    std::memset(s->WorkEntry.TabText.szText, 0, sizeof s->WorkEntry.TabText.szText);
    // This copies 301 characters, and FillPerPageSettingList copies all of szText into a buffer of
    // 301. The length of szText and both buffers have to change together.
    std::memcpy(s->WorkEntry.TabText.szText, text, sizeof text);
    if (ISPerPage* e = CurrentRowEntry(dlg)) {
        WCHAR page[33];
        PageEditText(dlg, page);
        WCHAR own[34] = {};
        std::memcpy(own, e->szPageNumber, sizeof e->szPageNumber);
        // The caption reaches the row only if the page box and the row name the same pages, which
        // shows that the editor and the row are on the same entry.
        if (lstrcmpW(own, page) == 0) std::memcpy(e->TabText.szText, text, sizeof text);
        DWORD start = 0, end = 0;
        SendDlgItemMessageW(dlg, kCaptionEdit, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                            reinterpret_cast<LPARAM>(&end));
        // Inserting the row again can disturb the focus and the selection, so both are put back
        // and the user can go on typing at the same place.
        HWND focus = GetFocus();
        ReinsertRow(dlg, s->nCurRow);
        if (focus) SetFocus(focus);
        SendDlgItemMessageW(dlg, kCaptionEdit, EM_SETSEL, start, end);
    }
    SetEnableStates(dlg);
    RefreshPreview(dlg);
}

// ---- Checks ---------------------------------------------------------------------------------------

// The list check; true when it passes.
bool CheckWholeList(HWND dlg) {
    PerPageList* l = CurList();
    const LONG count = EntryCount(l);
    // A list without entries passes; there is nothing to compare.
    if (!count) return true;
    SetPageRangeLimits(HighestPage(), HighestPage());
    // The validator can hand back an allocated text naming the conflict. It belongs to this
    // function, which releases it with LocalFree after the message, whatever the code was.
    WCHAR* conflict = nullptr;
    const LONG code = ValidatePerPageRanges(l->pEntries, count, &conflict);
    bool ok = true;
    switch (code) {
        case PAGE_RANGE_CONFLICT:
            MsgBoxByIdEx(dlg, MSG_SETTING_ERROR, MSG_PAGES_NAMED_TWICE, 0, MB_OK | MB_ICONWARNING,
                         conflict ? conflict : u"", nullptr);
            ok = false;
            break;
        case PAGE_RANGE_ABOVE_MAXIMUM:
            Warn(dlg, 231, 0, HighestPage());
            ok = false;
            break;
        case PAGE_RANGE_ZERO:
        case PAGE_RANGE_EMPTY_NUMBER:
        case PAGE_RANGE_BAD_CHAR:
        case PAGE_RANGE_EMPTY_ELEMENT:
        case PAGE_RANGE_SECOND_DASH:
            Warn(dlg, 232, 0);
            ok = false;
            break;
        case PAGE_RANGE_TOO_MANY:
            Warn(dlg, 233, 0, HighestPage());
            ok = false;
            break;
        // Codes not named above count as passed, so a new error code needs a case of its own here.
        default: break;
    }
    if (conflict) LocalFree(conflict);
    if (ok) {
        // The texts were put in normal form: the editor shows the current one.
        PerPageEditState* s = PerPageEdit();
        if (ISPerPage* e = CurrentRowEntry(dlg)) {
            // WorkEntry needs the normal form as well; otherwise the next StoreWorkEntryToRow
            // would write the old text over the row.
            std::memcpy(s->WorkEntry.szPageNumber, e->szPageNumber, sizeof e->szPageNumber);
            WCHAR text[34] = {};
            std::memcpy(text, e->szPageNumber, sizeof e->szPageNumber);
            SetPageEditText(dlg, text);
        }
    }
    return ok;
}

}  // namespace

// ---- The operations of the group -----------------------------------------------------------------

void SetPageEditText(HWND dlg, const WCHAR* text) {
    // Busy keeps a text set by the program from being handled as typing. Null empties the box.
    Busy(true);
    SetDlgItemTextW(dlg, kPageEdit, text ? text : u"");
    Busy(false);
}

void GetInsertLimits(LONG* lower, LONG* upper) {
    LONG low = 1, high = 999;
    // Without a range from the model the limits are 1 and 999. A range is corrected so that it is
    // never negative or reversed: -5 to -1 becomes 0 to 0.
    if (GetSettingRange("PerPageListPIInsert", &low, &high)) {
        if (low < 0) low = 0;
        if (high < low) high = low;
    }
    *lower = low;
    *upper = high;
}

void FillPerPageSettingList(HWND dlg, bool keepSelection) {
    PerPageEditState* s = PerPageEdit();
    HWND box = GetDlgItem(dlg, kSettingList);
    if (!box) return;
    // The position is kept, not the setting, so UpdateKind has to read the kind again once the
    // list is filled.
    LRESULT keep = keepSelection ? SendMessageW(box, LB_GETCURSEL, 0, 0) : 0;
    if (keep < 0) keep = 0;
    // A paper source the model does not list becomes the document's.
    if (!FindOption(SettingList(2), s->WorkEntry.nPaperSource)) s->WorkEntry.nPaperSource = PER_PAGE_SOURCE_DOCUMENT;
    SendMessageW(box, WM_SETREDRAW, FALSE, 0);
    SendMessageW(box, LB_RESETCONTENT, 0, 0);
    for (int i = 0; i < PER_PAGE_SETTINGS; ++i) {
        const PerPageSettingRow& r = PerPageSettings()[i];
        if (!Offered(r)) continue;
        WCHAR value[260];
        ValueText(r.nKind, value, 260);
        WCHAR line[320] = {};
        // At most 47 characters of the name, the tab and 260 for the value with its end make 308,
        // which fits into the 320 of the line.
        lstrcpynW(line, r.szName, 48);
        const int n = lstrlenW(line);
        line[n] = u'\t';
        lstrcpynW(line + n + 1, value, 260);
        const LRESULT at = SendMessageW(box, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
        // The table index is stored because skipped settings shift the list positions;
        // SelectedSetting reads it back.
        if (at >= 0) SendMessageW(box, LB_SETITEMDATA, static_cast<WPARAM>(at), i);
    }
    const LRESULT count = SendMessageW(box, LB_GETCOUNT, 0, 0);
    // If the list became shorter than the kept position, the first row is selected: position 8 in
    // a list that now has 7 rows becomes 0.
    SendMessageW(box, LB_SETCURSEL, static_cast<WPARAM>(keep < count ? keep : 0), 0);
    SendMessageW(box, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(box, nullptr, TRUE);
    UpdateKind(dlg);
    WCHAR caption[301] = {};
    // The caption comes from the shown entry, so a declined correction shows the template's
    // caption. Busy stops it from being stored as the user's text.
    std::memcpy(caption, Shown().TabText.szText, sizeof Shown().TabText.szText);
    Busy(true);
    SetDlgItemTextW(dlg, kCaptionEdit, caption);
    Busy(false);
}

void FillPerPageValueCombo(HWND dlg) {
    // The kind decides what the item data points to: EntryPaperName for 10, PaperProfileEntry for
    // 12 and OptionItem for the rest. Selecting, storing and drawing cast by nCurKind, so the
    // combo has to be filled again whenever the kind changes.
    PerPageEditState* s = PerPageEdit();
    HWND c = GetDlgItem(dlg, kValueCombo);
    if (!c) return;
    SheetPage* session = PageOf(dlg);
    Busy(true);
    if (s->nCurKind == 10) {
        // The stop marks must be current before the names are filled in, because they depend on
        // the entry's paper source.
        MarkEntryPapers(dlg);
        InitEntryPaperNameCombo(dlg, session, kValueCombo);
    } else if (s->nCurKind == 12) {
        InitProfileComboPerPage(dlg, session);
    } else {
        SendMessageW(c, CB_RESETCONTENT, 0, 0);
        for (const OptionItem* o = SettingList(s->nCurKind); o && o->szName[0]; o = NextRow(o)) {
            LONG message = 0;
            if (s->nCurKind == 11 && !RowMark(o) && GetPerPagePaperRule(o->nValue, &message))
                RowMark(const_cast<OptionItem*>(o)) = 1;
            const LRESULT at = SendMessageW(c, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(RowText(o)));
            if (at >= 0) SendMessageW(c, CB_SETITEMDATA, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(o));
        }
    }
    Busy(false);
}

void SelectPerPageValue(HWND dlg) {
    const PerPageEditState* s = PerPageEdit();
    HWND c = GetDlgItem(dlg, kValueCombo);
    if (!c) return;
    const ISPerPage& e = Shown();
    const LRESULT n = SendMessageW(c, CB_GETCOUNT, 0, 0);
    Busy(true);
    // If no row matches the shown entry, the combo stays without a selection, and
    // StorePerPageValue then changes nothing.
    SendMessageW(c, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    for (LRESULT i = 0; i < n; ++i) {
        const LRESULT data = SendMessageW(c, CB_GETITEMDATA, static_cast<WPARAM>(i), 0);
        if (!data || data == CB_ERR) continue;
        bool match;
        if (s->nCurKind == 10)
            match = reinterpret_cast<const EntryPaperName*>(data)->wId == static_cast<WORD>(e.nPPSEntryNameIndex);
        else if (s->nCurKind == 12)
            match = reinterpret_cast<const PaperProfileEntry*>(data)->Value.nPPFIndex == e.nPaperProFileInfoIndex;
        else
            match = reinterpret_cast<const OptionItem*>(data)->nValue == EntryValue(e, s->nCurKind);
        if (match) {
            SendMessageW(c, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
            break;
        }
    }
    Busy(false);
}

void StorePerPageValue(HWND dlg) {
    PerPageEditState* s = PerPageEdit();
    HWND c = GetDlgItem(dlg, kValueCombo);
    const LRESULT sel = c ? SendMessageW(c, CB_GETCURSEL, 0, 0) : -1;
    // Without a selection WorkEntry stays as it is. This function never touches the row; that is
    // left to StoreWorkEntryToRow.
    if (sel < 0) return;
    const LRESULT data = SendMessageW(c, CB_GETITEMDATA, static_cast<WPARAM>(sel), 0);
    ISPerPage& w = s->WorkEntry;
    if (s->nCurKind == 10) {
        OemTrayEntryName record{};
        GetEntryNameCombo(dlg, kValueCombo, &record);
        w.nPPSEntryNameIndex = record.nEntryNameIndex;
        // Index 0 means no entry name, and the field then gets the text for "none" instead of the
        // record's name.
        if (record.nEntryNameIndex)
            std::memcpy(w.szPPSEntryName, record.szValueEntryName, sizeof w.szPPSEntryName);
        else
            NoneEntryName(w.szPPSEntryName, 128);
    } else if (s->nCurKind == 12) {
        OemPaperProfile ref{};
        GetProfileRefCombo(dlg, kValueCombo, &ref);
        w.nPaperProFileInfoIndex = ref.nPPFIndex;
        if (ref.nPPFIndex) {
            std::memcpy(&w.nPPSPPFValue, &ref, sizeof ref);
        } else {
            // The old profile is wiped completely before the "none" name goes in, so none of its
            // values stay behind index 0.
            std::memset(&w.nPPSPPFValue, 0, sizeof w.nPPSPPFValue);
            NoneProfileName(w.nPPSPPFValue.szPPFName, 64);
        }
    } else if (data && data != CB_ERR) {
        SetEntryValue(w, s->nCurKind, reinterpret_cast<const OptionItem*>(data)->nValue);
    }
    // These kinds can decide whether the entry uses tab paper. If it does not, its caption is
    // dropped from WorkEntry and from the box, so that no text stays on an entry without tabs.
    if ((s->nCurKind == 1 || s->nCurKind == 2 || s->nCurKind == 6) && !w.fgUseTabPaper) {
        std::memset(w.TabText.szText, 0, sizeof w.TabText.szText);
        Busy(true);
        SetDlgItemTextW(dlg, kCaptionEdit, u"");
        Busy(false);
    }
}

void FillTabPositionCombo(HWND dlg) {
    HWND c = GetDlgItem(dlg, kTabCombo);
    if (!c) return;
    // The number of positions depends on the tab set that the current list and the shown entry
    // lead to, so a change of either needs a new fill.
    const TabPaper set = TabSetOf(CurList(), Shown());
    LONG n = set.nNumberOfTab;
    if (n > kTabPositionSlots) n = kTabPositionSlots;
    if (n < 0) n = 0;
    // Zeroing gives the end row its empty name and ends the strings copied below with a zero.
    std::memset(&g_tabs, 0, sizeof g_tabs);
    if (const OptionItem* builtIn = reinterpret_cast<const OptionItem*>(FindBuiltInList("PerPageTabPosition")))
        std::memcpy(&g_tabs.items[0], builtIn, sizeof(OptionItem));
    OptionItem& first = g_tabs.items[0];
    first.dwSize = sizeof(OptionItem);
    if (!first.szName[0]) std::strncpy(first.szName, "TabContinue", sizeof first.szName - 1);
    first.nValue = 0;
    for (LONG i = 1; i <= n; ++i) {
        OptionItem& o = g_tabs.items[i];
        o.dwSize = sizeof(OptionItem);
        // Every generated row carries this same name. It must not be empty, as an empty name would
        // end the list; the rows differ by value and text.
        std::strncpy(o.szName, "DATASET", sizeof o.szName - 1);
        o.nValue = i;
        char narrow[16];
        // For position 3 of 5 the text is "3/5" and the value 3. It is made in narrow characters
        // and widened one by one.
        std::snprintf(narrow, sizeof narrow, "%d/%d", static_cast<int>(i), static_cast<int>(n));
        for (size_t k = 0; narrow[k] && k < 15; ++k) o.szText[k] = static_cast<WCHAR>(narrow[k]);
    }
    g_tabs.items[n + 1].dwSize = sizeof(OptionItem);
    Busy(true);
    SendMessageW(c, CB_RESETCONTENT, 0, 0);
    // Starts at 0, so a set without tabs still offers the "TabContinue" row.
    for (LONG i = 0; i <= n; ++i) {
        const LRESULT at = SendMessageW(c, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(g_tabs.items[i].szText));
        if (at >= 0)
            SendMessageW(c, CB_SETITEMDATA, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&g_tabs.items[i]));
    }
    Busy(false);
}

void SelectTabPosition(HWND dlg) {
    PerPageEditState* s = PerPageEdit();
    const TabPaper set = TabSetOf(CurList(), Shown());
    // A position beyond the set, such as 7 in a set of 5, falls back to the template's position.
    // Only WorkEntry changes here; the row follows with the next store.
    if (s->WorkEntry.TabText.nTabPos > set.nNumberOfTab)
        s->WorkEntry.TabText.nTabPos = PerPageEntryTemplate().TabText.nTabPos;
    Busy(true);
    SelectTabItem(dlg, Shown().TabText.nTabPos);
    Busy(false);
}

void ShowInsertPageRange(HWND dlg) {
    LONG lower = 1, upper = 999;
    GetInsertLimits(&lower, &upper);
    // The box takes no more digits than the limits need, and the range beside it reads "[1...999]"
    // for the default limits.
    SendDlgItemMessageW(dlg, kInsertEdit, EM_LIMITTEXT, static_cast<WPARAM>(GetMaxDigitCount(lower, upper)), 0);
    SendDlgItemMessageW(dlg, kInsertSpin, UDM_SETRANGE32, static_cast<WPARAM>(lower), upper);
    WCHAR text[64];
    wsprintfW(text, u"[%d...%d]", static_cast<int>(lower), static_cast<int>(upper));
    SetDlgItemTextW(dlg, kInsertRange, text);
}

void ShowInsertPageNum(HWND dlg) {
    LONG lower = 1, upper = 999;
    GetInsertLimits(&lower, &upper);
    LONG v = PerPageEdit()->WorkEntry.nPPSInsertPageNum;
    // A number outside the limits is shown as the lower limit, while WorkEntry keeps its own
    // number.
    if (v < lower || v > upper) v = lower;
    Busy(true);
    SetDlgItemInt(dlg, kInsertEdit, static_cast<UINT>(v), TRUE);
    SendDlgItemMessageW(dlg, kInsertSpin, UDM_SETPOS32, 0, v);
    // The answer is ignored: the call is made to take away a marker that is still set, so that the
    // next typed number moves the spin control.
    layout2::TakeSpinMarker(dlg);
    Busy(false);
}

bool StoreWorkEntryToRow(HWND dlg, bool force) {
    PerPageEditState* s = PerPageEdit();
    ISPerPage* e = CurrentRowEntry(dlg);
    // False means that the current row has no entry, as with the start and end rows; OnValueChosen
    // treats that as a refusal.
    if (!e) return false;
    // Without force, an equal entry is not written and its row is not inserted again.
    if (force || std::memcmp(e, &s->WorkEntry, sizeof *e) != 0) {
        std::memcpy(e, &s->WorkEntry, sizeof *e);
        ShowInsertPageRange(dlg);
        ReinsertRow(dlg, s->nCurRow);
    }
    return true;
}

void ApplyPerPageDialogMarks(HWND dlg) {
    const ModelData* m = Model();
    const OEMDEV* o = Settings(dlg);
    if (m && m->PPS_Staple && o) {
        const LONG edge = GetBindingEdge(m, o->nOrientation, o);
        for (const OptionItem* r = SettingList(3); r && r->szName[0]; r = NextRow(r)) {
            DWORD mark = 0;
            // The bits are added, so marks already on the row remain beside the staple mark for
            // this binding edge.
            if (GetStaplePositionMark(edge, r->szName, &mark))
                RowMark(const_cast<OptionItem*>(r)) |= static_cast<LONG>(mark);
        }
    }
    WCHAR text[33];
    PageEditText(dlg, text);
    for (const OptionItem* r = SettingList(1); r && r->szName[0]; r = NextRow(r))
        if (std::strncmp(r->szName, "PPSInsertBlankFront", sizeof r->szName) == 0 && lstrcmpW(text, u"1") != 0)
            RowMark(const_cast<OptionItem*>(r)) |= 2;
}

bool CheckPerPageEntry(HWND dlg) {
    PerPageEditState* s = PerPageEdit();
    const ISPerPage* row = CurrentRowEntry(dlg);
    HWND edit = GetDlgItem(dlg, kPageEdit);
    // With a conflict and a disabled page box the user could not correct the text, so the entry
    // passes unchecked.
    if ((s->WorkEntry.fgConflict || (row && row->fgConflict)) && edit && !IsWindowEnabled(edit)) return true;
    WCHAR text[33];
    PageEditText(dlg, text);
    if (!text[0]) {
        Warn(dlg, 3, 131);
        return false;
    }
    return CheckWholeList(dlg);
}

bool CheckPerPageList(HWND dlg) {
    PerPageEditState* s = PerPageEdit();
    // Stops at the first entry without pages and brings the whole editor to it, so the user can
    // fill it in. Only when all entries have a text does the check of the whole list run.
    for (LONG i = 0; i < EntryCount(CurList()); ++i) {
        ISPerPage* e = EntryAt(i);
        if (e->szPageNumber[0]) continue;
        // Row 0 is the start row, so entry 0 is in row 1.
        const LONG row = i + 1;
        s->nCurRow = row;
        std::memcpy(&s->WorkEntry, e, sizeof *e);
        SelectRow(dlg, row);
        SetPageEditText(dlg, u"");
        // The setting list comes before the value combo, as filling it sets the kind that the
        // combo is filled and selected by.
        FillPerPageSettingList(dlg, true);
        FillPerPageValueCombo(dlg);
        SelectPerPageValue(dlg);
        FillTabPositionCombo(dlg);
        SelectTabPosition(dlg);
        PublishState(dlg);
        SetEnableStates(dlg);
        // The message comes last, when the dialog already shows the entry it speaks of.
        Warn(dlg, 3, 131);
        return false;
    }
    return CheckWholeList(dlg);
}

bool EditorCommand(HWND dlg, int id, int code) {
    PerPageEditState* s = PerPageEdit();
    switch (id) {
        // A control of this group is reported as handled even when the notification itself needs
        // no action; false is left for other controls.
        case kSettingList:
            if (code == LBN_SELCHANGE && !s->bBusy) {
                UpdateKind(dlg);
                // The pass comes before the fill, so the value rows are filled in after their
                // marks have been set.
                Recheck(dlg, kValueCombo);
                FillPerPageValueCombo(dlg);
                SelectPerPageValue(dlg);
                SetEnableStates(dlg);
            }
            return true;
        case kValueCombo:
            if (code == CBN_SELENDOK) OnValueChosen(dlg);
            return true;
        case kPageEdit:
            // Typing only parses the text and updates the row; the engine's pass waits until the
            // box loses the focus.
            if (code == EN_CHANGE)
                OnPageTextChanged(dlg);
            else if (code == EN_KILLFOCUS && !s->bBusy) {
                // The engine's pass sets the states of the controls it knows: the editor's own follow.
                Recheck(dlg, kPageEdit);
                SetEnableStates(dlg);
            }
            return true;
        case kTabCombo:
            if (code == CBN_SELENDOK) OnTabPositionChosen(dlg);
            return true;
        case kInsertEdit:
            if (code == EN_CHANGE) OnInsertChanged(dlg);
            return true;
        case kCaptionEdit:
            if (code == EN_CHANGE) OnCaptionChanged(dlg);
            return true;
        default: return false;
    }
}

bool EditorSpin(HWND dlg, const NMHDR* hdr) {
    if (hdr->idFrom != static_cast<UINT_PTR>(kInsertSpin) || hdr->code != UDN_DELTAPOS) return false;
    const auto* nm = reinterpret_cast<const NMUPDOWN*>(hdr);
    LONG lower = 1, upper = 999;
    GetInsertLimits(&lower, &upper);
    // The new position is clamped, so at 999 with an upper limit of 999 another step up stays at
    // 999.
    LONG v = nm->iPos + nm->iDelta;
    if (v < lower) v = lower;
    if (v > upper) v = upper;
    // The marker has to be set first, because SetDlgItemInt runs OnInsertChanged before it
    // returns.
    layout2::SetSpinMarker(dlg);
    SetDlgItemInt(dlg, kInsertEdit, static_cast<UINT>(v), TRUE);
    // Result 0 lets the spin control carry out the move itself.
    SetWindowLongPtrW(dlg, DWLP_MSGRESULT, 0);
    return true;
}

bool DrawEditorItem(HWND dlg, const DRAWITEMSTRUCT* item) {
    const PerPageEditState* s = PerPageEdit();
    if (item->CtlID == static_cast<UINT>(kTabCombo)) {
        DrawItemBackground(item);
        // Item -1 is a combo without a selection: only the background and the focus are drawn
        // then.
        if (item->itemID != static_cast<UINT>(-1) && item->itemData &&
            item->itemData != static_cast<ULONG_PTR>(CB_ERR)) {
            const auto* o = reinterpret_cast<const OptionItem*>(item->itemData);
            DrawIconTextItem(item, RowMark(o) ? static_cast<WORD>(32515) : static_cast<WORD>(0), RowText(o));
        }
        DrawRowFocus(item);
        return true;
    }
    if (item->CtlID != static_cast<UINT>(kValueCombo)) return false;
    if (s->nCurKind == 12) {
        DrawPaperProfileItem(item);
        return true;
    }
    DrawItemBackground(item);
    if (item->itemID != static_cast<UINT>(-1) && item->itemData && item->itemData != static_cast<ULONG_PTR>(CB_ERR)) {
        if (s->nCurKind == 10) {
            const auto* e = reinterpret_cast<const EntryPaperName*>(item->itemData);
            WCHAR name[129] = {};
            // The buffer is zeroed and is meant to be one character longer than the name field, so
            // a name that fills the field still ends with a zero.
            std::memcpy(name, e->szName, sizeof e->szName);
            DrawIconTextItem(item, (e->dwStop & kPerPageStop) ? static_cast<WORD>(32515) : static_cast<WORD>(0), name);
        } else {
            const auto* o = reinterpret_cast<const OptionItem*>(item->itemData);
            // For kind 14, value 1 draws image 1140 and value 2 image 1139. A marked row takes the
            // other branch and shows the mark's icon in place of the picture.
            if (s->nCurKind == 14 && !RowMark(o) && (o->nValue == 1 || o->nValue == 2)) {
                DrawIconText(item, ProcImageResourceModule(), o->nValue == 1 ? 1140 : 1139, RowText(o));
            } else {
                DrawIconTextItem(item, RowMark(o) ? static_cast<WORD>(32515) : static_cast<WORD>(0), RowText(o));
            }
        }
    }
    DrawRowFocus(item);
    return true;
}

}  // namespace perpage
